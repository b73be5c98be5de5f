/*
 * Each record is wrapped in a one-record file image, converted for one target, and its findings
 * are joined into a single text. The table check runs this for every case and target, so a new
 * target is tested at once against the EVERY lines.
 */
#include "convert_cases.h"

#include <gtest/gtest.h>

#include "convert/convert.h"

using namespace fx;

namespace convert_cases {

std::string converted(const char *assembler, const bytes &record_tokens, std::string *said) {
    source_file f;
    f.line({record_tokens}).end_of_lines();
    // The order must match the enum in convert_cases.h, whose values are the indexes of these
    // symbols: K is 1, the second name.
    f.symbol("SIZE").symbol("K").symbol("HIGH").symbol("").symbol("1A").symbol("a_b");
    bytes file = f.file();
    source_image img{};
    image_of(file.data(), file.size(), &img);
    std::vector<finding> findings;
    /* K has the value that an EQU elsewhere gives it; the other symbols are not known. */
    file_symbols symbols{};
    give_value(symbols.values, K, 5);
    std::string line = convert_line(img, 0, *find_target(assembler), findings, symbols);
    said->clear();
    for (const finding &x : findings)
        *said += std::string(x.error ? "error: " : "warning: ") + x.text + "\n";
    return line;
}

const char EVERY[] = "every";

void check(const std::vector<rule_case> &cases) {
    for (const rule_case &c : cases)
        for (const target &t : targets()) {
            SCOPED_TRACE(std::string(c.what) + " for " + t.name);
            auto named_line = c.lines.find(t.name);
            if (named_line == c.lines.end())
                named_line = c.lines.find(EVERY);
            ASSERT_NE(named_line, c.lines.end()) << "no line for " << t.name;
            const char *want = named_line->second;
            std::string said;
            std::string line = converted(t.name, c.tokens, &said);
            // The mark is skipped in the comparison, and findings must appear exactly where it
            // stands, so an unexpected warning fails too.
            bool named = want[0] == '!';
            EXPECT_EQ(line, want + (named ? 1 : 0));
            EXPECT_EQ(!said.empty(), named) << said;
        }
}

} // namespace convert_cases
