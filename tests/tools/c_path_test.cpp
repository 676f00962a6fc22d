// The C path of the test cartridges, end to end: the compiler-path check (carts/runtime/check)
// is compiled exactly like a C cartridge, linked as a Linux program and run under qemu-sh4eb;
// its results must equal the host's. This covers the shift rewrite (register- and T-level too),
// the division and memory helpers and the compiler's block moves. Also checks that the
// compiler plugin switches the two passes off.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the check program under qemu, compares the words it prints with values recomputed on the
// host, then inspects cartridge assembly and compiler dumps. run_check() fills a CheckOutput, in
// which word 0 counts the arithmetic records and word 1 the shift cases. One test passes the
// records through expected(), another checks register dumps against sh4_shift(), and both confirm
// the exact output size before they index into it. Each test skips itself when the tool or built
// file it looks for is absent.
const std::string kCheckElf = std::string(AW_CARTS_DIR) + "/c_path_check/c_path_check.elf";

bool have_program(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

struct CheckOutput {
    std::vector<uint32_t> words;
    // Reads past the end give 0 instead of failing, so the tests must check the size of words
    // themselves.
    uint32_t at(size_t i) const { return i < words.size() ? words[i] : 0; }
};

// Runs the check under qemu and returns its output as big-endian words.
bool run_check(CheckOutput& out) {
    std::string cmd = "qemu-sh4eb " + kCheckElf;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0)
        bytes.insert(bytes.end(), buf, buf + got);
    // The status is 0 only for a normal exit with code 0, so a crash or a shell that can't start
    // qemu counts as failure.
    int rc = pclose(p);
    // One to three bytes left over at the end are dropped.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        out.words.push_back(uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
                            uint32_t(bytes[i + 2]) << 8 | bytes[i + 3]);
    return rc == 0;
}

constexpr size_t kMaxRecs = 8192;
constexpr size_t kMaxCases = 256;
// A record is four words: kind, a, b and result. The tables have fixed sizes however few entries
// are used, so the cases start at 2 + 4 * 8192 = 32770 and the register dumps at 32770 + 256 =
// 33026.
constexpr size_t kRecsAt = 2;
constexpr size_t kCasesAt = kRecsAt + 4 * kMaxRecs;
constexpr size_t kDumpsAt = kCasesAt + kMaxCases;

// What a record of the given kind must hold.
bool expected(uint32_t kind, uint32_t a, uint32_t b, uint32_t& r) {
    auto asr = [](uint32_t v, unsigned s) { return uint32_t(int32_t(v) >> s); };
    // The 64-bit kinds record only a; the operand is rebuilt with a as its high half and a
    // scrambled copy as its low half. Kinds 4 to 9 come in pairs, the low result word first, then
    // the high one.
    uint64_t v64 = uint64_t(a) << 32 | (a ^ 0x5A5A5A5Au);
    // Shifts by a constant: the hundreds digit picks the operation and the rest is the count, so
    // 131 is a << 31 and 331 an arithmetic a >> 31. A record whose b differs from that count is
    // rejected like an unknown kind.
    if (kind >= 100 && kind < 400) {
        unsigned c = kind % 100;
        r = kind < 200 ? a << c : kind < 300 ? a >> c : asr(a, c);
        return b == c;
    }
    switch (kind) {
    case 1: r = a << b; return true;
    case 2: r = a >> b; return true;
    case 3: r = asr(a, b); return true;
    case 4: r = uint32_t(v64 << b); return true;
    case 5: r = uint32_t((v64 << b) >> 32); return true;
    case 6: r = uint32_t(v64 >> b); return true;
    case 7: r = uint32_t((v64 >> b) >> 32); return true;
    case 8: r = uint32_t(uint64_t(int64_t(v64) >> b)); return true;
    case 9: r = uint32_t(uint64_t(int64_t(v64) >> b) >> 32); return true;
    case 10: r = a / b; return true;
    case 11: r = a % b; return true;
    // Records must not hold b = 0 or INT32_MIN with -1, as the host's own division would be
    // undefined there.
    case 12: r = uint32_t(int32_t(a) / int32_t(b)); return true;
    case 13: r = uint32_t(int32_t(a) % int32_t(b)); return true;
    case 20:
    // These kinds carry only a verdict: the result must be 1 whatever a and b are.
    case 21: r = 1; return true;
    case 30: r = a && b ? 1 : a ? 2 : 3; return true;
    case 31: r = int32_t(a) > 0 ? 150 : 7; return true;
    case 32: r = b >= 3 ? 9 : uint32_t(-1); return true;
    default: return false;
    }
}

TEST(CPath, CompiledCodeMatchesHost) {
    if (!std::filesystem::exists(kCheckElf) || !have_program("qemu-sh4eb"))
        GTEST_SKIP() << "no compiler-path check or no qemu-sh4eb";
    CheckOutput out;
    ASSERT_TRUE(run_check(out));
    ASSERT_EQ(out.words.size(), kDumpsAt + 32 * kMaxCases);
    uint32_t count = out.at(0);
    ASSERT_GT(count, 4000u);
    // A completely full record table fails as well.
    ASSERT_LT(count, kMaxRecs);
    std::map<uint32_t, int> per_kind;
    int bad = 0;
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = kRecsAt + 4 * i;
        uint32_t kind = out.at(at), a = out.at(at + 1), b = out.at(at + 2), r = out.at(at + 3);
        uint32_t want = 0;
        ++per_kind[kind];
        if (!expected(kind, a, b, want)) {
            ADD_FAILURE() << "unknown record kind " << kind;
            continue;
        }
        // Every mismatch is counted, but only the first 20 are printed.
        if (r != want && ++bad <= 20)
            ADD_FAILURE() << "kind " << kind << " a=" << std::hex << a << " b=" << b << ": got "
                          << r << ", want " << want;
    }
    EXPECT_EQ(bad, 0);
    // Every group ran in full.
    EXPECT_EQ(per_kind[1], 12 * 32);
    EXPECT_EQ(per_kind[9], 12 * 22);
    EXPECT_EQ(per_kind[131], 12);
    EXPECT_EQ(per_kind[331], 12);
    EXPECT_EQ(per_kind[10], 12 * 12);
    // One pair fewer than the 144 of the unsigned division in kind 10.
    EXPECT_EQ(per_kind[13], 12 * 12 - 1);
    EXPECT_EQ(per_kind[20], 14 * 3 * 4);
    EXPECT_EQ(per_kind[21], 7);
    EXPECT_EQ(per_kind[30], 4);
    EXPECT_EQ(per_kind[31], 3);
    EXPECT_EQ(per_kind[32], 4);
}

// SH-4 meaning of the rewritten instructions.
uint32_t sh4_shift(bool arithmetic, uint32_t count, uint32_t value) {
    // The sign of the count picks the direction; a left shift uses only its low five bits.
    if (int32_t(count) >= 0)
        return value << (count & 31);
    // A negative multiple of 32 shifts everything out, leaving zero or copies of the sign. The
    // formula below would give a shift by 32 here, which C++ leaves undefined.
    if ((count & 31) == 0)
        return arithmetic && int32_t(value) < 0 ? 0xFFFFFFFFu : 0;
    // This is 32 minus the low five bits: a count of -1 gives 0 + 1 = 1, and -31 gives 30 + 1 =
    // 31.
    unsigned s = (~count & 31) + 1;
    return arithmetic ? uint32_t(int32_t(value) >> s) : value >> s;
}

TEST(CPath, ShiftRewriteKeepsRegistersAndT) {
    if (!std::filesystem::exists(kCheckElf) || !have_program("qemu-sh4eb"))
        GTEST_SKIP() << "no compiler-path check or no qemu-sh4eb";
    CheckOutput out;
    ASSERT_TRUE(run_check(out));
    ASSERT_EQ(out.words.size(), kDumpsAt + 32 * kMaxCases);
    uint32_t cases = out.at(1);
    ASSERT_GT(cases, 100u);
    ASSERT_LE(cases, kMaxCases);
    // Tallies per form: 0 for a plain register count, 1 for a constant count, 2 for a shift in a
    // delay slot. A case flagged as both constant and delay is counted as constant.
    int kinds[3] = {0, 0, 0};
    for (uint32_t c = 0; c < cases; ++c) {
        uint32_t word = out.at(kCasesAt + c);
        bool shad = word >> 24 & 1, constant = word >> 23 & 1, delay = word >> 22 & 1;
        // Bits 8 to 15 are a signed byte, so 0xF8 becomes a count of -8.
        uint32_t imm = uint32_t(int32_t(int8_t(word >> 8)));
        unsigned rm = word >> 4 & 15, rn = word & 15;
        ++kinds[constant ? 1 : delay ? 2 : 0];
        // Each case has 32 words: 16 from before the shift and 16 from after. Word 15 of each half
        // is the T bit, not r15, which is why the loop below stops at r14.
        const uint32_t* before = &out.words[kDumpsAt + 32 * c];
        const uint32_t* after = before + 16;
        std::ostringstream what;
        what << "case " << c << (shad ? " shad" : " shld") << " r" << rm << ",r" << rn
             << (constant ? " (constant)"
                 : delay  ? " (delay slot)"
                          : "");
        // The count comes from the state before the shift, since rn may be the same register as rm
        // and be overwritten.
        uint32_t count = constant ? imm : before[rm];
        for (unsigned r = 0; r < 15; ++r) {
            uint32_t want = before[r];
            // In a constant case rm ends up holding the constant; registers other than rm and rn
            // must be unchanged.
            if (constant && r == rm)
                want = imm;
            if (r == rn)
                want = sh4_shift(shad, count, before[rn]);
            EXPECT_EQ(after[r], want) << what.str() << ": r" << r;
        }
        EXPECT_EQ(after[15], before[15]) << what.str() << ": T";
    }
    // Without these, a form that had no cases at all would pass unnoticed.
    EXPECT_GT(kinds[0], 0);
    EXPECT_GT(kinds[1], 0);
    EXPECT_GT(kinds[2], 0);
}

// A file that can't be opened yields an empty string.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The C cartridge's assembly: the compiler's dynamic shifts are gone after the rewrite.
TEST(CPath, CartridgeAssemblyHasNoDynamicShifts) {
    std::filesystem::path dir = std::filesystem::path(AW_CARTS_DIR) / "minimal_c.dir";
    // An empty string would satisfy the two checks that shifts are gone, so the rewritten file has
    // to exist.
    if (!std::filesystem::exists(dir / "main.sh2.s"))
        GTEST_SKIP() << "no C cartridge built";
    std::string compiled = slurp(dir / "main.gcc.s");
    std::string rewritten = slurp(dir / "main.sh2.s");
    EXPECT_NE(compiled.find("\tshld\t"), std::string::npos);
    // This text is the block the compiler plugin puts after each shift, so finding it shows that
    // the plugin was active.
    EXPECT_NE(compiled.find("room for the SH-2 form"), std::string::npos);
    EXPECT_EQ(rewritten.find("shld"), std::string::npos);
    EXPECT_EQ(rewritten.find("shad"), std::string::npos);
}

// The plugin keeps the two passes from running: they leave no dump.
TEST(CPath, PluginSwitchesOffTheTwoPasses) {
    std::filesystem::path plugin =
        std::filesystem::path(AW_CARTS_DIR) / "tools" / "sh2_gcc_plugin.so";
    if (!std::filesystem::exists(plugin) || !have_program("sh4-linux-gnu-gcc"))
        GTEST_SKIP() << "no SH compiler plugin";
    std::filesystem::path dir = std::filesystem::path(AW_BINARY_DIR) / "test_scratch" / "cpath";
    // A failed assertion leaves the directory behind, so clear old dumps first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the source is on disk before
    // the compiler starts.
    std::ofstream(dir / "t.c") << "int f(int a, int b) { return (a == b) ? a << b : b; }\n";
    // The run without the plugin comes first and must produce the dump; otherwise its absence in
    // the second run would prove nothing.
    for (bool with_plugin : {false, true}) {
        std::string cmd = "cd " + dir.string() +
                          " && sh4-linux-gnu-gcc -m4-nofpu -mb -O2 -S -fdump-rtl-all " +
                          (with_plugin ? "-fplugin=" + plugin.string() : "") + " -o t.s t.c 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        bool combine2 = false, mach = false;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            combine2 = combine2 || name.find("sh_treg_combine2") != std::string::npos;
            // The mach dump must appear in both runs, which shows that dumping itself worked.
            mach = mach || name.find(".mach") != std::string::npos;
            // Removes this run's dumps but keeps t.c, so the second run can't find files from the
            // first.
            if (name.rfind("t.c.", 0) == 0)
                std::filesystem::remove(e.path());
        }
        EXPECT_TRUE(mach);
        EXPECT_EQ(combine2, !with_plugin);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
