#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "convert/target.h"
#include "expected_texts.h"
#include "messages/messages.h"

using namespace fx;

namespace {

TEST(Texts, TheCodesListIsWhatUsersSee) {
    for (const expected_text &e : EXPECTED_MESSAGES) {
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(message_text(e.m), e.text);
        EXPECT_STREQ(message_name(e.m), e.name);
    }
    EXPECT_STREQ(QM2TXT_USAGE, QM2TXT_USAGE_LINE);
    EXPECT_STREQ(qm2asm_usage(), QM2ASM_USAGE_LINE);
}

std::string tree_file(const std::string &path) {
    std::ifstream in(QM2TXT_SOURCE_DIR "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string &text, const std::string &separator) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos)
            return parts;
        from = at + separator.size();
    }
}

/* The first match of the pattern in the file: its first group, or "" with a failure. */
std::string found(const std::string &path, const std::string &pattern) {
    std::smatch m;
    std::string text = tree_file(path);
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << path << " has nothing like " << pattern;
        return "";
    }
    return m[1];
}

std::vector<std::string> target_names(const char *dash = "-") {
    std::vector<std::string> names;
    for (const target &t : targets())
        names.push_back(std::regex_replace(t.name, std::regex("-"), dash));
    return names;
}

/* The first word of each of the commands, and the package that holds them, as "program:package". */
std::vector<std::string> programs_and_packages() {
    std::vector<std::string> pairs;
    for (const target &t : targets()) {
        std::string commands = t.assemble;
        pairs.push_back(commands.substr(0, commands.find(' ')) + ":" + t.package);
    }
    return pairs;
}

/* The titles as a sentence lists them: "A, B or C". */
std::string titles_listed() {
    std::string text;
    for (std::size_t i = 0; i < targets().size(); ++i)
        text += std::string(i == 0                      ? ""
                            : i + 1 == targets().size() ? " or "
                                                        : ", ") +
                targets()[i].title;
    return text;
}

/* Each list of the assemblers that the tree spells out is the target table, in its order. */
TEST(Texts, EveryListOfAssemblersIsTheTargetTable) {
    EXPECT_EQ(
        split(found("qm2asm.1", R"(\n\.BR ([^\n]*)\n\.RB \[ \\-\\-verify \]\n\.RI \[ file \])"),
              " | "),
        target_names("\\-"));
    std::vector<std::string> forms = target_names("\\-");
    forms.push_back(CODE_FORM.name);
    EXPECT_EQ(split(found("qm2asm.1", R"("usage: qm2asm ([^ ]*) \[\\-\\-verify\] \[file \|)"), "|"),
              forms);
    /* The package writes the code form too. */
    std::vector<std::string> quoted;
    for (const std::string &name : target_names())
        quoted.push_back("'" + name + "'");
    quoted.push_back("'" + std::string(CODE_FORM.name) + "'");
    EXPECT_EQ(split(found("web/npm/index.d.ts", R"(assembler: ([^;]*);)"), " | "), quoted);
    EXPECT_EQ(split(found(".ci/install-tools", R"(for tool in ([^;]*); do)"), " "),
              programs_and_packages());
}

/*
 * The version is CMake's project version: the programs' --version and the
 * page's package are given it; the texts that say it are held to it here.
 */
TEST(Texts, EveryTextGivesTheProjectsVersion) {
    const std::regex stated(R"(qm2txt[-_ ]\(?(\d+\.\d+\.\d+))");
    /* The manual pages and the changelog must give it; the README only where it names a file. */
    const std::pair<const char *, bool> texts[] = {
        {"README.md", false}, {"qm2txt.1", true}, {"qm2asm.1", true}, {"cmake/changelog", true}};
    for (const auto &[path, must_give] : texts) {
        SCOPED_TRACE(path);
        const std::string text = tree_file(path);
        int count = 0;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), stated);
             m != std::sregex_iterator(); ++m, ++count)
            EXPECT_EQ((*m)[1].str(), QM2TXT_VERSION) << m->str();
        if (must_give) {
            EXPECT_GT(count, 0) << path << " gives no version";
        }
    }
}

/* A message's name as the package's messages() gives it: cannot_read_file is cannotReadFile. */
std::string camel_case(const char *name) {
    std::string camel;
    for (bool upper = false; *name != '\0'; ++name) {
        if (*name == '_')
            upper = true;
        else
            camel +=
                upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*name))) : *name;
        upper = upper && *name == '_';
    }
    return camel;
}

/* The package's type of messages() has a field for each message, then the two usage lines. */
TEST(Texts, ThePackagesMessagesTypeHasEveryMessage) {
    std::vector<std::string> fields;
    std::string body = found("web/npm/index.d.ts", R"(interface Messages \{([^}]*)\})");
    std::smatch m;
    for (std::string rest = body; std::regex_search(rest, m, std::regex(R"((\w+): string;)"));
         rest = m.suffix())
        fields.push_back(m[1]);
    std::vector<std::string> names;
    for (std::size_t id = 0; id < MESSAGE_COUNT; ++id)
        names.push_back(camel_case(message_name(static_cast<message>(id))));
    names.push_back("usage");
    names.push_back("qm2asmUsage");
    EXPECT_EQ(fields, names);
}

/* Every text that names the assemblers in a sentence names the table's, in its order. */
TEST(Texts, EverySentenceOfAssemblersNamesTheTargetTable) {
    for (const char *path : {"README.md", "qm2asm.1", "qm2txt.1", "cmake/install.cmake",
                             "web/build.mjs", "web/src/index.html", "web/npm/README.md"}) {
        SCOPED_TRACE(path);
        /* Lines broken anywhere, in the text or in a string's "\n", read as one. */
        std::string text = std::regex_replace(tree_file(path), std::regex(R"((\\n|\s)+)"), " ");
        EXPECT_NE(text.find(titles_listed()), std::string::npos)
            << path << " does not name " << titles_listed();
    }
}

} // namespace
