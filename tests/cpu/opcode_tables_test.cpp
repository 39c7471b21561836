// The three opcode tables of the tree describe the same 65C02: the
// processor's decoder table, the host's trace disassembler and the system
// ROM's monitor disassembler. Read from their sources, they must agree on
// each instruction's mnemonic and addressing mode (and so its length).
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// One table's view of an opcode; an empty mnemonic: the table leaves the
// opcode undefined.
struct Entry {
    // Empty for an opcode the table leaves undefined. processor_table still fills in the mode for
    // such opcodes and leaves only this blank.
    std::string mnemonic;
    // Compared as text across the three tables. length_of turns it into an instruction length.
    std::string mode;  // imp imm zp zpx zpy izx izy izp abs abx aby ind iax rel zpr
};

using Table = std::array<Entry, 256>;

// Reads the whole file, relative to TESSARY_SOURCE_DIR. A file that cannot be opened gives empty
// text, so no regex matches. The 256-line assertion and the named > 150 check then catch the empty
// table.
std::string read_source(const std::string &relative) {
    std::ifstream file(std::string(TESSARY_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Returns the length in bytes, opcode included. For example, zpr is 3: the opcode, a zero-page
// address and a branch offset. at() throws on a mode missing from the map, which fails the test.
int length_of(const std::string &mode) {
    static const std::map<std::string, int> lengths{{"imp", 1}, {"imm", 2}, {"zp", 2},  {"zpx", 2},
                                                    {"zpy", 2}, {"izx", 2}, {"izy", 2}, {"izp", 2},
                                                    {"abs", 3}, {"abx", 3}, {"aby", 3}, {"ind", 3},
                                                    {"iax", 3}, {"rel", 2}, {"zpr", 3}};
    return lengths.at(mode);
}

// OP(0x0F, BitBranch, ZeroPage, BitTest<0, false>)
Table processor_table() {
    // Maps the decoder's addressing-mode names to the short codes. AbsoluteX and
    // AbsoluteXOnCrossing both become abx, so whatever separates them is not compared.
    static const std::map<std::string, std::string> modes{{"Implied", "imp"},
                                                          {"Immediate", "imm"},
                                                          {"ZeroPage", "zp"},
                                                          {"ZeroPageX", "zpx"},
                                                          {"ZeroPageY", "zpy"},
                                                          {"IndirectX", "izx"},
                                                          {"IndirectY", "izy"},
                                                          {"ZeroPageIndirect", "izp"},
                                                          {"Absolute", "abs"},
                                                          {"AbsoluteX", "abx"},
                                                          {"AbsoluteXOnCrossing", "abx"},
                                                          {"AbsoluteY", "aby"},
                                                          {"AbsoluteIndirect", "ind"},
                                                          {"AbsoluteIndexedIndirect", "iax"},
                                                          {"Relative", "rel"}};
    // For these shapes the mnemonic comes from the shape rather than from the op column.
    static const std::map<std::string, std::string> shape_mnemonics{{"Jump", "JMP"},
                                                                    {"Call", "JSR"},
                                                                    {"Break", "BRK"},
                                                                    {"ReturnFromSubroutine", "RTS"},
                                                                    {"ReturnFromInterrupt", "RTI"},
                                                                    {"Wait", "WAI"},
                                                                    {"Stop", "STP"}};
    Table table;
    const std::string text = read_source("cpu/decode_65c02.h");
    // Groups: 1 is the hex opcode, 2 the shape, 3 the mode, 4 the op. Groups 5 and 6 are the
    // optional template arguments. For example, OP(0x0F, BitBranch, ZeroPage, BitTest<0, false>)
    // gives code $0F, mode zpr and mnemonic BBR0.
    const std::regex line(R"(OP\(0x([0-9A-F]{2}), (\w+), (\w+), (\w+)(?:<(\d)(?:, (\w+))?>)?\))");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        const std::smatch &m = *it;
        const int code = std::stoi(m[1], nullptr, 16);
        const std::string shape = m[2], mode = m[3], op = m[4];
        Entry &entry = table[code];
        // The mode is set before the skip below. That way every decoder line counts toward the 256
        // check, even unnamed NOPs. BitBranch lists ZeroPage but also carries a branch offset,
        // hence zpr.
        entry.mode = shape == "BitBranch" ? "zpr" : modes.at(mode);
        // The undefined opcodes are NOPs of some length; only $EA is the NOP.
        if (shape == "SkipOneCycle" || shape == "SkipEightCycles" ||
            (op == "NOP" && shape != "Internal"))
            continue;
        // Precedence is shape first, then the templated ops that append their bit digit, then
        // BIT's immediate form, then op as written.
        if (shape_mnemonics.count(shape))
            entry.mnemonic = shape_mnemonics.at(shape);
        else if (op == "BitTest")
            entry.mnemonic = std::string(m[6] == "true" ? "BBS" : "BBR") + std::string(m[5]);
        else if (op == "RMB" || op == "SMB")
            entry.mnemonic = op + std::string(m[5]);
        else if (op == "BITImmediate")
            entry.mnemonic = "BIT";
        else
            entry.mnemonic = op;
    }
    return table;
}

// {"ORA ($%02X,X)", kByte},     // 01
Table host_table() {
    Table table;
    const std::string text = read_source("host/disasm.cpp");
    const std::regex line(R"re(\{"([A-Z?]{3})( [^"]*)?", (k\w+)\},\s*// ([0-9A-F]{2}))re");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        const std::smatch &m = *it;
        const int code = std::stoi(m[4], nullptr, 16);
        if (m[1] == "???") continue;
        const std::string operand = m[2], kind = m[3];
        std::string mode;
        // The order of the checks matters. For kByte, "($%02X,X)" must match ",X)" before the
        // plain ",X" test, or it would read as zpx. "($%02X),Y" matches "),Y" before the bare "("
        // that means izp. Any other kind is treated as a two-byte operand.
        if (kind == "kNoOperand")
            mode = "imp";
        else if (kind == "kBranch")
            mode = "rel";
        else if (kind == "kByte")
            mode = operand.find('#') != std::string::npos     ? "imm"
                   : operand.find(",X)") != std::string::npos ? "izx"
                   : operand.find("),Y") != std::string::npos ? "izy"
                   : operand.find('(') != std::string::npos   ? "izp"
                   : operand.find(",X") != std::string::npos  ? "zpx"
                   : operand.find(",Y") != std::string::npos  ? "zpy"
                                                              : "zp";
        else
            mode = operand.find(",X)") != std::string::npos  ? "iax"
                   : operand.find('(') != std::string::npos  ? "ind"
                   : operand.find(",X") != std::string::npos ? "abx"
                   : operand.find(",Y") != std::string::npos ? "aby"
                                                             : "abs";
        // A later line for the same opcode overwrites an earlier one.
        table[code] = {m[1], mode};
    }
    return table;
}

//         op $01, M_ORA, IZX
Table rom_table() {
    Table table;
    const std::string text = read_source("rom/src/opcodes.inc");
    // Groups: 1 is the opcode, 2 the mnemonic after M_, 3 the mode, which is lowercased and then
    // compared. The ROM's AC mode is compared as imp, one byte.
    const std::regex line(R"(op \$([0-9A-F]{2}), M_(\w+), (\w+))");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        const std::smatch &m = *it;
        // BAD marks an opcode the ROM disassembler does not name.
        if (m[2] == "BAD") continue;
        std::string mode = m[3];
        for (char &c : mode) c = char(std::tolower(c));
        if (mode == "ac") mode = "imp";
        table[std::stoi(m[1], nullptr, 16)] = {m[2], mode};
    }
    return table;
}

// Formats an opcode as, for example, "$0F" for failure messages and set keys. Eight bytes hold any
// value from 0 to 255.
std::string hex(int code) {
    char text[8];
    std::snprintf(text, sizeof text, "$%02X", code);
    return text;
}

// Every opcode a disassembler names, it names as the processor runs it.
TEST(OpcodeTables, DisassemblersAgreeWithTheProcessor) {
    // Every opcode must have a decoder line. Otherwise an empty processor entry would make the
    // comparisons below meaningless.
    const Table processor = processor_table();
    ASSERT_EQ(std::count_if(processor.begin(), processor.end(),
                            [](const Entry &e) { return !e.mode.empty(); }),
              256)
        << "the decoder table has a line per opcode";
    const std::pair<const char *, Table> disassemblers[] = {{"host", host_table()},
                                                            {"ROM", rom_table()}};
    // Only opcodes a disassembler names are checked here. Opcodes it leaves unnamed are the second
    // test's subject.
    for (const auto &[name, table] : disassemblers) {
        int named = 0;
        for (int code = 0; code < 256; ++code) {
            const Entry &shown = table[code];
            if (shown.mnemonic.empty()) continue;
            ++named;
            // This also fails when a disassembler names an opcode the processor leaves undefined,
            // since that processor mnemonic is empty.
            EXPECT_EQ(shown.mnemonic, processor[code].mnemonic) << name << " " << hex(code);
            EXPECT_EQ(shown.mode, processor[code].mode) << name << " " << hex(code);
            // Reports a length mismatch on its own line, the case where a listing would go out of
            // step.
            EXPECT_EQ(length_of(shown.mode), length_of(processor[code].mode))
                << name << " " << hex(code);
        }
        // Guards against a regex that matched nothing or only a few lines, which would let the
        // loop pass trivially.
        EXPECT_GT(named, 150) << name << ": the table was read";
    }
}

// The opcodes both disassemblers show as "???" although the processor runs
// them: the bit instructions and WAI/STP. A "???" is one byte long, so the
// listing after one of these goes out of step until it finds its feet.
TEST(OpcodeTables, UnnamedInstructionsAreTheKnownOnes) {
    const Table processor = processor_table();
    std::set<std::string> expected;
    // rfind(prefix, 0) == 0 is a starts-with test, so RMB0 to RMB7, SMB0 to SMB7, BBR0 to BBR7 and
    // BBS0 to BBS7 all land in the expected set.
    for (int code = 0; code < 256; ++code) {
        const std::string &m = processor[code].mnemonic;
        if (m.rfind("RMB", 0) == 0 || m.rfind("SMB", 0) == 0 || m.rfind("BBR", 0) == 0 ||
            m.rfind("BBS", 0) == 0 || m == "WAI" || m == "STP")
            expected.insert(hex(code));
    }
    const std::pair<const char *, Table> disassemblers[] = {{"host", host_table()},
                                                            {"ROM", rom_table()}};
    for (const auto &[name, table] : disassemblers) {
        std::set<std::string> unnamed;
        // Comparing whole sets fails either way. An extra unnamed opcode fails, and so does a
        // disassembler that starts naming one of the expected ones.
        for (int code = 0; code < 256; ++code)
            if (!processor[code].mnemonic.empty() && table[code].mnemonic.empty())
                unnamed.insert(hex(code));
        EXPECT_EQ(unnamed, expected) << name;
    }
}

}  // namespace
