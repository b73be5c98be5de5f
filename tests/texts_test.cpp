#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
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
    for (const target &t : targets)
        names.push_back(std::regex_replace(t.name, std::regex("-"), dash));
    return names;
}

/* Each list of the assemblers that the tree spells out is the target table, in its order. */
TEST(Texts, EveryListOfAssemblersIsTheTargetTable) {
    EXPECT_EQ(split(found("qm2asm.1", R"(\n\.BR ([^\n]*)\n\.RI \[ file \])"), " | "),
              target_names("\\-"));
    EXPECT_EQ(split(found("qm2asm.1", R"("usage: qm2asm ([^ ]*) \[file \|)"), "|"),
              target_names("\\-"));
    std::vector<std::string> checks, commands;
    for (const std::string &pair :
         split(found("tests/CMakeLists.txt", R"(foreach\(assembler ([^)]*)\))"), " ")) {
        checks.push_back(pair.substr(0, pair.find(':')));
        commands.push_back(pair.substr(pair.find(':') + 1));
    }
    EXPECT_EQ(checks, target_names());
    std::vector<std::string> installed;
    for (const std::string &pair :
         split(found(".ci/install-tools", R"(for tool in ([^;]*); do)"), " "))
        installed.push_back(pair.substr(0, pair.find(':')));
    EXPECT_EQ(installed, commands);
}

} // namespace
