#!/usr/bin/env python3
"""Checks that the tests catch faults in the program's code.

Each fault in the table below changes one line of cli/, format/, listing/,
messages/, convert/, disk/ or qm2asm/.
Each is made in a copy of the tree, which is rebuilt (only the changed file
and what links it), and the tests are run: first every test but the sweep,
quickest first and stopping at the first failure, and where all of those
pass, the README's test command in full.  The check fails, naming them, if a fault was caught by no
test, or if a fault's line is no longer found in its file (the table must
then follow the code).  The copy is removed at the end.

When a change to the program adds a way to go wrong, add its fault here.

Usage: tests/mutate.py [--keep] [NAME_PART...]   only the faults whose
       description holds one of the parts; --keep keeps the copy.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

# (file, the line's text as it stands (a part unique in the file), the faulty text, what the fault is)
FAULTS = [
    ("cli/main.cpp", "if (argc > 2)", "if (argc > 3)",
     "two arguments are taken as one"),
    ("cli/source.cpp", "if (in == nullptr)", "if (false)",
     "a file that cannot be opened is read"),
    ("cli/source.cpp", "if (std::getc(in) != FILE_MAGIC)", "if (std::getc(in) == EOF)",
     "the magic byte is not checked"),
    ("cli/source.cpp", "stream_size before = size_of_stream(in);",
     "stream_size before{size_report::no_size, 0};",
     "the size is not taken before the first read"),
    ("cli/main.cpp", "return sink{stdout, terminal ? byte_form::visible : byte_form::exact};",
     "return sink{stdout, byte_form::exact};",
     "a terminal gets the file's control bytes"),
    ("cli/main.cpp", "return sink{stdout, terminal ? byte_form::visible : byte_form::exact};",
     "return sink{stdout, byte_form::visible};",
     "a file or a pipe gets escapes"),
    ("cli/main.cpp", "if (std::fclose(stdout) != 0)", "if ((std::fclose(stdout), false))",
     "the last flush of standard output is not checked"),
    ("cli/exits.cpp", 'std::fprintf(stderr, "%s: %s\\n", program.name,',
     'std::fprintf(stdout, "%s: %s\\n", program.name,',
     "the output's failure is told on standard output"),
    ("cli/exits.cpp", "std::_Exit(1);", "std::_Exit(0);",
     "a failed output exits 0"),
    ("cli/source.cpp", "return std::ferror(in) == 0;", "return true;",
     "a read error counts as the end"),
    ("cli/source.cpp", "if (b.length < b.capacity)", "if (b.length <= b.capacity)",
     "a full buffer counts as the end"),
    ("cli/source.cpp", "        if (!grow_for_more(b))\n            return false;",
     "        if (!grow_for_more(b))\n            return true;",
     "a stream that outgrows the memory is listed in part"),
    ("cli/source.cpp", "(after.report == size_report::size && after.bytes == read);", "true;",
     "a stream that could not say its size is never checked"),
    ("cli/source.cpp", "after.bytes == read && before.bytes == read;",
     "true && before.bytes == read;",
     "a file that grew after it was read is listed"),
    ("cli/source.cpp", "after.bytes == read && before.bytes == read;",
     "after.bytes == read && true;",
     "a file that changed size before it was read is listed"),
    ("cli/source.cpp", "if (before.report == size_report::no_size)",
     "if (before.report != size_report::size)",
     "a file whose size could not be taken is not checked"),
    ("cli/source.cpp", "b.bytes[b.length++] = FILE_MAGIC;", "b.bytes[b.length++] = 0;",
     "the loaded file loses its magic byte"),
    ("cli/main.cpp", 'return program_voice{"qm2txt", QM2TXT_USAGE, stdout};',
     'return program_voice{"qm2txt", QM2TXT_USAGE, stderr};',
     "a refusal is told on standard error"),
    ("qm2asm/main.cpp", 'return program_voice{"qm2asm", qm2asm_usage(), stderr};',
     'return program_voice{"qm2asm", qm2asm_usage(), stdout};',
     "qm2asm tells a refusal in its source"),
    ("cli/exits.cpp", "std::exit(1);", "std::exit(0);",
     "a refusal exits 0"),
    ("cli/platform.cpp", "if (!regular_file || bytes == 0)", "if (!regular_file)",
     "a file that reports a size of 0 is taken to be empty"),
    ("cli/platform.cpp", "return isatty(fileno(stream)) != 0;", "return false;",
     "a terminal is not told apart"),
    ("format/statement.h", "return !r.mnemonic_pending;", "return r.mnemonic_pending;",
     "a comment after an instruction loses its tab"),
    ("listing/listing.cpp", 'put_text("; ", to.out);', 'put_text(";", to.out);',
     "a comment loses its space"),
    ("format/statement.h", "static_cast<std::size_t>(quote - text) + 1 : r.end",
     "static_cast<std::size_t>(quote - text) : r.end",
     "a string loses its closing quote"),
    ("format/statement.h", "return code >= TOK_DECIMAL && code <= TOK_BINARY;",
     "return code >= TOK_DECIMAL && code < TOK_BINARY;",
     "a binary number is read as a keyword"),
    ("format/statement.h", "return !(r.q < r.end && byte_at(r.image, r.q) == TOK_COMMENT);",
     "return !(byte_at(r.image, r.q) == TOK_COMMENT);",
     "an empty record that is followed by a comment byte loses its tab"),
    ("listing/listing.cpp", "        return !output_failed(to.out);", "        return true;",
     "the listing goes on after a failed write"),
    ("listing/listing.cpp", "if (output_failed(to.out) || std::fflush(to.out) != 0)",
     "if (std::fflush(to.out) != 0)",
     "a failed write is not reported once the stream has been flushed"),
    ("listing/listing.cpp", "if (output_failed(to.out) || std::fflush(to.out) != 0)",
     "if (output_failed(to.out))",
     "the listing's last flush is not checked"),
    ("format/symbols.cpp", "if (size == 0 || file[0] != FILE_MAGIC)", "if (file[0] != FILE_MAGIC)",
     "an empty file is read past its end"),
    ("format/symbols.cpp", "*image = source_image{file + 1, size - 1, 0};",
     "*image = source_image{file, size, 0};",
     "the magic byte is read as a record"),
    ("format/number.h", "return value > 0xFF;", "return value >= 0xFF;",
     "$FF takes the word form"),
    ("format/number.h", "value /= 10;", "value /= 16;",
     "a decimal number is written in the wrong base"),
    ("format/number.h", "bit >= 0; --bit)", "bit > 0; --bit)",
     "a binary number loses its last digit"),
    ("format/symbols.cpp", "return true; }) + 1;", "return true; });",
     "the symbol table starts at the end-of-lines byte"),
    ("format/image.h", "* SYMBOL_ENTRY_SIZE + k) & 0x7F;", "* SYMBOL_ENTRY_SIZE + k) & 0xFF;",
     "a name's high bits are kept"),
    ("format/symbols.cpp", "k < SYMBOL_NAME_SIZE; ++k) {", "k <= SYMBOL_NAME_SIZE; ++k) {",
     "a name runs into the entry's value"),
    ("format/stream.h", "HEX_DIGITS[c >> 4 & 0xF]", "HEX_DIGITS[c >> 4 & 0x7]",
     "an escape's high digit is cut"),
    ("format/stream.h", "return (c < 0x20 && c != '\\t') || c >= 0x7F;",
     "return (c < 0x20 && c != '\\t') || c > 0x7F;",
     "DEL reaches the terminal"),
    ("format/stream.h", "return (c < 0x20 && c != '\\t') || c >= 0x7F;",
     "return c < 0x20 || c >= 0x7F;",
     "a tab in a comment is escaped on a terminal"),
    ("format/tokens.cpp", 'const char operator_chars[] = ",)(+-*/^";',
     'const char operator_chars[] = ",()+-*/^";',
     "two operators swapped"),
    ("format/tokens.cpp", '"SRA",  "???"', '"???",  "SRA"',
     "two mnemonics swapped"),
    ("format/tokens.h", "TOK_OPERATOR_LAST = 0x11;", "TOK_OPERATOR_LAST = 0x10;",
     "the last operator byte writes nothing"),
    ("format/tokens.h", "SYMBOL_ENTRY_SIZE = 8;", "SYMBOL_ENTRY_SIZE = 7;",
     "the symbol entries are read at the wrong size"),
    ("format/image.h", "return byte_at(image, offset) | byte_at(image, offset + 1) << 8;",
     "return byte_at(image, offset + 1) | byte_at(image, offset) << 8;",
     "a 16-bit value is read big-endian"),
    ("format/image.h", "if (to > image.length)", "if (to > image.length + 1)",
     "a span at the end of the image is not clipped"),
    ("messages/messages.cpp", '{"cannot_open_file", "cannot open file"}',
     '{"cannot_open_file", "cannot open the file"}',
     "a message's text is misspelt"),
    ("messages/messages.cpp", '{"cannot_open_file", "cannot open file"}',
     '{"cannot_open_file", "not a qelmar2 file"}',
     "two messages share a text"),
    ("convert/target.cpp", 'text += std::string(t.name) + "|";',
     'text += std::string(t.name) + ",";',
     "qm2asm's usage line separates the assemblers otherwise"),
    ("convert/target.cpp", '{binary_op::word_and, " AND ", 4}', '{binary_op::word_and, " AND ", 2}',
     "pasmo's AND binds as OR does"),
    ("convert/target.cpp",
     '{binary_op::caret, "^", 9},       {binary_op::word_and, "&", 9},\n'
     '        {binary_op::word_xor, "^", 9},    {binary_op::word_or, "|", 9},',
     '{binary_op::caret, "^", 7}, {binary_op::word_and, "&", 7},\n'
     '        {binary_op::word_xor, "^", 7}, {binary_op::word_or, "|", 7},',
     "GNU as's bitwise operators bind below + and -"),
    ("convert/expression.cpp", "binding_of(w.t, is_mask(w, op) ? binary_op::word_and : op)",
     "binding_of(w.t, is_mask(w, op) ? binary_op::times : op)",
     "z80asm's mask binds as tightly as *"),
    ("convert/target.cpp", 't.shift = "SLI";', 't.shift = "SLL";',
     "z80asm's undocumented shift is misspelt"),
    ("convert/target.cpp", 't.has_dm = true;', 't.has_dm = false;',
     "z80asm's DM is written DEFM"),
    ("convert/target.cpp", 't.has_global = true;', 't.has_global = false;',
     "GNU as loses GLOBAL"),
    ("convert/target.cpp", '"INCBIN", "PUBLIC", "MOD",', '"INCBIN", "PUBLIC", "MODE",',
     "pasmo's MOD is not reserved"),
    ("convert/target.cpp", '"SP", "IX", "IY", "AF", ".",', '"SP", "IY", "AF", ".",',
     "GNU as's IX is not reserved"),
    ("convert/expression.cpp", "return v != 0 && (v & (v - 1)) == 0;", "return v != 0;",
     "MOD by any number is written as a mask"),
    ("convert/expression.cpp", "append_number(d.code, static_cast<std::uint16_t>(d.value - 1), w.out);",
     "append_number(d.code, static_cast<std::uint16_t>(d.value), w.out);",
     "the mask for MOD is the divisor"),
    ("convert/rewrites.cpp", "if (l.t.paren_first_is_memory && root.kind != node_kind::group",
     "if (false && root.kind != node_kind::group",
     "pasmo reads an operand in parentheses as memory"),
    ("convert/texts.cpp", "return c >= 0x20 && c <= 0x7E && c != '\\\\';", "return c >= 0x20 && c <= 0x7E;",
     "a backslash in a data string is left to the assembler"),
    ("convert/rewrites.cpp", "return d >= -128 && d <= 127;", "return d >= -128 && d <= 128;",
     "a displacement of 128 is taken"),
    ("convert/rewrites.cpp", "if (root.kind != node_kind::group || l.mnemonic == MN_JP)",
     "if (root.kind != node_kind::group || l.mnemonic == MN_JP + 1)",
     "JP (IX) is written as an index"),
    ("convert/checks.cpp", "              divides_alike(tree, x.right, items, values)))",
     "              true))",
     "a negative divisor is not named"),
    ("convert/values.cpp", "    *value = v.lo & 0xFFFF;\n    return true;",
     "    *value = v.lo & 0xFFFF;\n    return false;",
     "the mode of IM is written as an expression"),
    ("convert/checks.cpp", "return v16 <= 0xFF || v16 >= 0xFF80;", "return v16 <= 0xFFFF;",
     "a value that fits no byte is cut to its low byte"),
    ("convert/values.cpp", "give_value(values, index, v.lo);", "give_value(values, index, v.lo + 1);",
     "an EQU's value is worked out wrong"),
    ("convert/values.cpp", "if (known == nullptr || !defined_later(l, index))",
     "if (known == nullptr)",
     "every symbol of a known value is written as its value"),
    ("convert/checks.cpp", "&v) && v.lo == 0 && v.hi == 0;", "&v) && v.lo == 1 && v.hi == 1;",
     "a division by 0 is not named"),
    ("convert/rewrites.cpp", "const long long zero = 0;", "const long long zero = 1;",
     "GNU as's $ plus a value is written off by one"),
    ("convert/expression.cpp", "return value_range{0, std::min(l.hi, r.hi)};",
     "return value_range{0, std::max(l.hi, r.hi)};",
     "AND by a mask is taken to reach the larger operand"),
    ("convert/target.cpp", "t.divides_by_later_symbols_as_zero = true;",
     "t.divides_by_later_symbols_as_zero = false;",
     "z80asm's division by a later symbol is not named"),
    ("convert/target.cpp", "t.here_only_added = true;", "t.here_only_added = false;",
     "GNU as's $ in a product is not named"),
    ("convert/target.cpp", '"P", "M", "BC", "DE", "SP", "HL", "IX",', '"P", "M", "BC", "DE", "SP", "IX",',
     "z80asm's HL is not reserved"),
    ("convert/checks.cpp", "if (indexed && inner.kind != node_kind::leaf && chain.empty())",
     "if (indexed && inner.kind == node_kind::leaf && chain.empty())",
     "(IX-0 OR 1) is written as an index"),
    ("convert/rewrites.cpp", "return sign > 0 && *count == 1;", "return false;",
     "GNU as's $ in a sum is named as if it were taken away"),
    ("convert/expression.cpp", "binary_op flipped = x.op == binary_op::plus ? binary_op::minus : binary_op::plus;",
     "binary_op flipped = x.op;",
     "a-(-b) is written a-b"),
    ("convert/operands.cpp", "if (string && l.mnemonic == MN_INCLUDE)", "if (string && l.mnemonic == MN_DB)",
     "INCLUDE's file name is named a value"),
    ("convert/target.cpp", "t.relative_jumps_to_labels_only = true;",
     "t.relative_jumps_to_labels_only = false;",
     "GNU as's JR to an EQU is not named"),
    ("convert/target.cpp", "t.divides_without_sign = true;", "t.divides_without_sign = false;",
     "the message of a division says that pasmo divides with a sign"),
    ("convert/target.cpp",
     "t.divides_by_later_symbols_as_zero = true;\n    t.needs_mode_and_restart_known = true;",
     "t.divides_by_later_symbols_as_zero = true;",
     "the message of IM's operand leaves out z80asm"),
    ("convert/target.cpp", "width = std::max(width, std::strlen(t.name) + 2);",
     "width = std::max(width, std::strlen(t.name) + 1);",
     "qm2asm --help's titles stand one column early"),
    ("qm2asm/main.cpp", "const int converted = d.lines_with_errors > 0 ? 2 : 0;", "const int converted = 0;",
     "error lines end with status 0"),
    ("convert/checks.cpp", "return f == value_field::mode      ? value <= 2",
     "return f == value_field::mode      ? value <= 3", "IM takes mode 3"),
    ("convert/checks.cpp", "? value <= 0x38 && value % 8 == 0", "? value <= 0x40 && value % 8 == 0",
     "RST takes $40"),
    ("convert/checks.cpp", "                                       : value <= 7;",
     "                                       : value <= 8;", "BIT, RES and SET take bit 8"),
    ("convert/checks.cpp", "        return value_field::port;", "        return value_field::other;",
     "the port of IN and OUT is not checked"),
    ("convert/expression.cpp", "*range = value_range{t.value & 0xFF, t.value & 0xFF};", "return false;",
     "a character constant has no value"),
    ("convert/operands.cpp", "if (l.mnemonic == MN_GLOBAL || !write_later_symbol(l, k.value, out))",
     "if (!write_later_symbol(l, k.value, out))", "GLOBAL's symbol is written as its value"),
    ("convert/rewrites.cpp", "(l.mnemonic == MN_LD || l.mnemonic == MN_IN || l.mnemonic == MN_OUT)",
     "(l.mnemonic == MN_IN || l.mnemonic == MN_OUT)", "GNU as's LD HL,($-1) loses its parentheses"),
    ("convert/target.cpp", "t.minus_negates_the_rest = true;", "t.minus_negates_the_rest = false;",
     "entry fact: pasmo's leading minus negates only its term"),
    ("convert/target.cpp", "t.index_minus_groups_the_rest = true;", "t.index_minus_groups_the_rest = false;",
     "entry fact: pasmo's (IX-a+b) is (IX-a)+b"),
    ("convert/target.cpp", "t.here_is_the_items_address = true;", "t.here_is_the_items_address = false;",
     "entry fact: GNU as's $ in a later item is the statement's"),
    ("convert/target.cpp", "t.index_term_without_sign = true;", "t.index_term_without_sign = false;",
     "entry fact: pasmo's index term is read with a sign"),
    ("convert/target.cpp", "t.divides_without_sign = true;\n    t.needs_mode_and_restart_known = true;",
     "t.divides_without_sign = true;", "entry fact: pasmo takes IM and RST of a later symbol"),
    ("convert/target.cpp",
     "the second link.  DS L2-L1 before L2: \"Symbol 'L2' is undefined\".\n     */\n"
     "    t.equ_of_later_symbols_misread = true;",
     "the second link.  DS L2-L1 before L2: \"Symbol 'L2' is undefined\".\n     */\n",
     "entry fact: pasmo reads an EQU of a later label right"),
    ("convert/target.cpp", "with no gap.\n     */\n    t.equ_of_later_symbols_misread = true;",
     "with no gap.\n     */\n", "entry fact: z80asm reads an EQU of a later label right"),
    ("convert/target.cpp",
     "t.equ_of_later_symbols_misread = true;\n    t.space_of_later_symbols_refused = true;\n    /*\n"
     "     * SZ: EQU L2-L1 / DS SZ / JR L3",
     "t.equ_of_later_symbols_misread = true;\n    /*\n     * SZ: EQU L2-L1 / DS SZ / JR L3",
     "entry fact: pasmo takes DS of a later label"),
    ("convert/target.cpp", "t.space_of_later_symbols_refused = true;\n    t.org_backwards_refused = true;",
     "t.org_backwards_refused = true;", "entry fact: GNU as takes DS of a later label"),
    ("convert/target.cpp", "t.org_backwards_refused = true;", "t.org_backwards_refused = false;",
     "entry fact: GNU as takes an ORG that moves back"),
    ("convert/target.cpp", "t.org_gap_left_out = true;", "t.org_gap_left_out = false;",
     "entry fact: z80asm fills the gap of an ORG forward"),
    ("convert/target.cpp",
     "With the EQU after DS: \"Symbol 'SZ' is undefined\".\n     */\n    t.space_sized_where_it_stands = true;",
     "With the EQU after DS: \"Symbol 'SZ' is undefined\".\n     */\n",
     "entry fact: pasmo sizes a DS of labels after it"),
    ("convert/target.cpp", "t.labels_only_in_sums = true;", "t.labels_only_in_sums = false;",
     "GNU as's label in a product is not named"),
    ("convert/rewrites.cpp", "(v.lo >= 0 && v.lo <= 0xFFFF)", "(v.lo <= 0xFFFF)",
     "a negative DEFS is written as it stands"),
    ("convert/operands.cpp", "if ((c < 0x20 && c != '\\t') || c == 0x7F) {", "if (c == 0) {",
     "INCLUDE's name is written with its control bytes"),
    ("convert/values.cpp", "    label.at = p;\n", "    label.at = p;\n    label.equ = is_labelled_equ(image, p);\n",
     "a label that shares an EQU's name counts as a label for GNU as"),
    ("convert/target.cpp", "t.jump_in_parentheses_is_memory = true;", "t.jump_in_parentheses_is_memory = false;",
     "GNU as's JR C,(77+$) keeps its parentheses"),
    ("convert/rewrites.cpp", "(k >= -32768 && k <= 32767 && here_in_order(tree, items)))",
     "(k >= -32768 && k <= 32767))", "GNU as's 52-(x-$) is not written as $ plus its value"),
    ("z80/cycles.cpp", "const std::vector<std::size_t> &ids = r.file_ids[e.file];",
     "const std::vector<std::size_t> &ids = r.file_ids[0];",
     "an EQU's symbols in an included file are read as the main file's"),
    ("convert/addresses.cpp", "if (space && !f.value_known && names_open_symbol(l, first)) {",
     "if (space && !f.value_known && l.t.space_sized_where_it_stands &&\n        names_open_symbol(l, first)) {",
     "GNU as's DS with no one size is not named"),
    ("convert/rewrites.cpp", "!run_range(l, tree, tree.root, items, &v) || v.lo != v.hi",
     "!range_of(tree, tree.root, items, l.symbols.values, &v) || v.lo != v.hi",
     "a DS size past 16 bits by the run's addresses is written as it stands"),
    ("convert/rewrites.cpp", "while (x->kind == node_kind::group && starts_with_paren(out, start)",
     "if (x->kind == node_kind::group && starts_with_paren(out, start)",
     "a jump in two pairs of parentheses keeps one for GNU as"),
    ("z80/program.cpp", "const bool relative = s.mnemonic == MN_JR || s.mnemonic == MN_DJNZ;",
     "const bool relative = false;", "a jump's target in parentheses is read as memory"),
    ("convert/checks.cpp", "static_cast<int>(n) == inside || &x == index)",
     "static_cast<int>(n) == inside || &x == index || true)",
     "a register in an expression is written as it stands"),
    ("convert/facts.cpp", "(rec.error == assembly_error::no_such_instruction ? FACT_NO_INSTRUCTION",
     "(rec.error == assembly_error::none && false ? FACT_NO_INSTRUCTION",
     "a line that is no Z80 instruction is written as it stands"),
    ("convert/operands.cpp", "        is_operand(operands[0][0], OP_A))",
     "        is_operand(operands[0][0], OP_A) && operands.empty())",
     "A before the one operand of XOR is kept, which z80asm reads as XOR A"),
    ("convert/operands.cpp", "(m == MN_ADD || m == MN_ADC || m == MN_SBC) && operands.size() == 1",
     "(m == MN_ADD || m == MN_ADC || m == MN_SBC) && operands.size() == 9",
     "ADD of one operand is written without A, which pasmo and GNU as refuse"),
    ("convert/convert.cpp", "std::size_t number = i * PIECE_RECORDS;", "std::size_t number = i;",
     "the lines of a piece after the first are numbered from the piece"),
    ("convert/convert.cpp", "    c.text += std::string_view(from.text.bytes.data() + text_from, from.text.size - text_from);\n",
     "",
     "a piece's lines after its last full block are lost"),
    ("convert/line_writer.cpp", "const bool cut_short = r.end > l.image.length;",
     "const bool cut_short = false;", "a record cut short by the file's end is not named"),
    ("convert/target.cpp", '    t.in_to_flags = "F,(C)";', '    t.in_to_flags = "(C)";',
     "IN (C) is written as it stands for z80asm, which refuses it"),
    ("convert/target.cpp", '    t.in_to_flags = "(C)";', '    t.in_to_flags = nullptr;',
     "IN (C) is an error for GNU as, which takes it"),
    ("convert/target.cpp", "    t.has_out_zero = true;\n    t.has_dm = true;",
     "    t.has_out_zero = false;\n    t.has_dm = true;",
     "OUT (C),0 is an error for z80asm, which takes it"),
    ("convert/checks.cpp", "return i == 0 ? value_field::size : value_field::byte;",
     "return i == 0 ? value_field::size : value_field::other;",
     "a fill of DS past a byte is written as it stands"),
    ("convert/checks.cpp", "if ((!data && (root.kind == node_kind::group) != port) ||",
     "if ((!(data && false) && (root.kind == node_kind::group) != port) ||",
     "a byte of data in parentheses past a byte is written as it stands"),
    ("convert/operands.cpp", "l.mnemonic == MN_DEFS) && operands.size() > 2)",
     "l.mnemonic == MN_DEFS) && operands.size() > 3)",
     "DS of three operands is written as it stands"),
    ("convert/addresses.cpp",
     "const bool filled = space && count == 2;",
     "const bool filled = false;",
     "DS of later labels with a fill is written as it stands, which pasmo and z80asm refuse"),
    ("convert/target.cpp", "    t.fill_of_later_space_refused = true;", "",
     "DS of a size not known where it stands with a fill of labels is written as it stands for GNU as"),
    ("convert/addresses.cpp", "bool holds_no_number(token_span items) {\n    for",
     "bool holds_no_number(token_span items) {\n    return false;\n    for",
     "DS of a size not known where it stands with a fill of labels is written as it stands"),
    ("convert/target.cpp", '    t.assemble = R"(pasmo "$1" "$2")";',
     '    t.assemble = R"(pasmo "$1" "$2")";\n    t.fill_of_later_space_refused = true;',
     "pasmo's DS of later labels with a fill of labels is written with its size, which it takes"),
    ("convert/target.cpp", '    t.assemble = R"(pasmo "$1" "$2")";',
     '    t.assemble = R"(pasmo "$1" "$2")";\n    t.has_out_zero = true;',
     "OUT (C),0 is written as it stands for pasmo, which refuses it"),
    ("convert/target.cpp", '    t.assemble = R"(pasmo "$1" "$2")";',
     '    t.assemble = R"(pasmo "$1" "$2")";\n    t.in_to_flags = "(C)";',
     "IN (C) is written as it stands for pasmo, which refuses it"),
    ("convert/names.cpp", "    if (w.undefined)\n        say_undefined(l, w);\n",
     "    if (w.undefined && false)\n        say_undefined(l, w);\n",
     "a symbol that no line of the run defines is not named"),
    ("convert/facts.cpp", "            facts[i].complete = !t.missing;",
     "            facts[i].complete = true;",
     "a symbol of a run without the file that its INCLUDE names is named as defined nowhere"),
    ("convert/names.cpp", "    if (l.mnemonic == MN_GLOBAL || !fact_of(l).in_run)",
     "    if (!fact_of(l).in_run)",
     "GLOBAL of a symbol defined outside the run is named"),
    ("code/run_code.cpp", "    alone.complete = false;\n", "",
     "bin names a symbol of another file of its run as defined nowhere"),
    ("convert/line_writer.cpp", "labelled && !is_after_end(*l.symbols.facts, l.number) &&",
     "labelled &&", "a label defined again after END is named"),
    ("convert/diagnostics.cpp",
     "if (kind == diagnostic_kind::error && is_after_end(*l.symbols.facts, l.number)) {",
     "if (kind == diagnostic_kind::error && false) {",
     "a line after END that no assembler reads stops the conversion with an error"),
    ("convert/facts.cpp", "(rec.error == assembly_error::defined_twice ? FACT_DEFINED_TWICE : 0);",
     "0;", "a label that another file of the run defined first is not named"),
    ("convert/statement.cpp", "run_range(l, tree, tree.root, items, &v) && v.lo == 0 && v.hi == 0;",
     "run_range(l, tree, tree.root, items, &v);", "OUT (C) of a value other than 0 is written"),
    ("convert/statement.cpp", "    return out_value && append_out_zero(l, mnemonic, operands, out);",
     "    return false;", "OUT (C),n is written as it stands, which z80asm refuses but for 0"),
]

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The copy builds in the mutate preset's own folder.
BUILD = "build-mutate"
THE_TEST_COMMAND = ["cmake", "--build", BUILD, "--target", "check"]
A_FAULT_TAKES_AT_MOST = 600  # seconds; a fault that hangs the tests is caught by their timeouts
# Most faults fail a unit test in a second: the slower tests run only after those pass.
QUICKEST_FIRST = [["-L", "unit"], ["-L", "e2e"], ["-LE", "unit|e2e|sweep"]]


def run(command, cwd, timeout=None):
    """Runs a command; its status and its output, or None for a command killed at its timeout."""
    try:
        done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout, start_new_session=True)
    except subprocess.TimeoutExpired:
        return None, ""
    return done.returncode, done.stdout.decode(errors="replace")


def copy_tree(work):
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT,
                           check=True, stdout=subprocess.PIPE).stdout.decode().split("\0")
    for name in filter(None, files):
        source = os.path.join(ROOT, name)
        # The page's sources are copied too: the tests hold its texts to the target table.
        if not os.path.isfile(source):
            continue
        target = os.path.join(work, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target)


def failed_tests(output):
    lines = output.splitlines()
    if "The following tests FAILED:" not in lines:
        return "the build or the command"
    first = lines.index("The following tests FAILED:") + 1
    names = [line.split(" - ")[1].split(" (")[0] for line in lines[first:] if " - " in line]
    return ", ".join(names[:3]) + (" and more" if len(names) > 3 else "")


def caught_by(src):
    """The tests that failed on this fault, or None if none did."""
    jobs = str(os.cpu_count() or 2)
    status, output = run(["cmake", "--build", BUILD, "-j", jobs], src)
    if status != 0:
        return "no build: " + output.strip().splitlines()[-1] if output else "no build"
    for tests in QUICKEST_FIRST:
        status, output = run(["ctest", "--test-dir", BUILD, "-j", jobs, "--stop-on-failure",
                              "--timeout", "120"] + tests, src, A_FAULT_TAKES_AT_MOST)
        if status is None:
            return "a test that hung"
        if status != 0:
            return failed_tests(output)
    status, output = run(THE_TEST_COMMAND, src, A_FAULT_TAKES_AT_MOST)
    if status is None:
        return "a test that hung"
    return failed_tests(output) if status != 0 else None


def main(argv):
    keep = "--keep" in argv
    wanted = [a for a in argv if a != "--keep"]
    faults = [f for f in FAULTS if not wanted or any(w in f[3] for w in wanted)]
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="qm2txt-mutate-")
    src = os.path.join(work, "src")
    problems = []
    try:
        copy_tree(src)
        print(f"mutate: {len(faults)} faults, in a copy at {src}", flush=True)
        # One build for all the faults, without link-time optimisation, which
        # would redo the whole program's code generation for every fault.
        status, output = run(["cmake", "--preset", "mutate"], src)
        if status == 0:
            status, output = run(THE_TEST_COMMAND, src)
        if status != 0:
            print(output)
            print("mutate: the tests fail on the copy as it stands")
            return 1
        for file, line, fault, what in faults:
            path = os.path.join(src, file)
            with open(path) as f:
                original = f.read()
            if original.count(line) != 1:
                problems.append(f"{file}: no longer found once, the line of '{what}': {line.strip()}")
                print(f"mutate: NOT FOUND  {file}: {what}", flush=True)
                continue
            with open(path, "w") as f:
                f.write(original.replace(line, fault))
            began = time.monotonic()
            try:
                tests = caught_by(src)
            finally:
                with open(path, "w") as f:
                    f.write(original)
            if tests is None:
                problems.append(f"{file}: no test catches '{what}': {line.strip()} -> {fault.strip()}")
                print(f"mutate: UNCAUGHT   {file}: {what}", flush=True)
            else:
                seconds = time.monotonic() - began
                print(f"mutate: caught     {file}: {what} ({tests}; {seconds:.0f} s)", flush=True)
    finally:
        if keep:
            print(f"mutate: the copy is kept at {src}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    minutes = (time.monotonic() - started) / 60
    print(f"mutate: {len(faults) - len(problems)} of {len(faults)} faults caught, {minutes:.1f} minutes")
    for problem in problems:
        print("mutate: FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
