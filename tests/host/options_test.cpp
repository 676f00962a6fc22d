// The command line: one table of argument lists and the options they give, and the usage text
// byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "host/startup.h"

namespace {

// Follows the command line from raw arguments to their effect: parse_launch_options fills
// LaunchOptions, apply_command_line_overrides lays them over the settings, and format_usage writes
// the help text. The parsing tests go through parse, which adds a program name and keeps the
// argument texts alive, since options may point into them. For fullscreen and rotate -1 means no
// choice, and for scale 0 does; the last test shows these leaving the settings as they were.
struct Parsed {
    ParseResult result;
    LaunchOptions o;
};

// The program name goes in front because the parser, like main, receives it as the first entry.
// The list has no closing null pointer, so the count passed along is what marks its end.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "ashnwing");
    std::vector<char*> argv;
    // Static, so the texts outlive this call and the returned options stay valid. When the outer
    // vector grows it moves the inner vectors, which keep their storage, so pointers from earlier
    // calls stay good too.
    static std::vector<std::vector<std::string>> keep; // the parser borrows the texts
    keep.push_back(args);
    // Point into the kept copy, not into args, which is destroyed on return.
    for (std::string& a : keep.back())
        argv.push_back(a.data());
    Parsed p;
    p.result = parse_launch_options(static_cast<int>(argv.size()), argv.data(), &p.o);
    return p;
}

// Turns a null path into a visible word, so the table can compare plain strings.
std::string rom_of(const LaunchOptions& o) {
    return o.rom_path ? o.rom_path : "<none>";
}

TEST(CommandLine, Cases) {
    // Two rows are easy to misread. A malformed second --window sets both sizes back to 0 instead
    // of keeping 1280x800. In the last row --scale takes "--rom" as its value, which reads as 0,
    // and a.zip is then left over as a bare path.
    struct Row {
        std::vector<std::string> args;
        std::string rom;
        int fullscreen, scale, width, height, rotate, frames;
    } rows[] = {
        {{}, "<none>", -1, 0, 0, 0, -1, 0},
        {{"--rom"}, "<none>", -1, 0, 0, 0, -1, 0},                     // no value: ignored
        {{"a.zip", "--rom"}, "a.zip", -1, 0, 0, 0, -1, 0},             // bare path still counts
        {{"a.zip", "--rom", "b.zip"}, "b.zip", -1, 0, 0, 0, -1, 0},    // --rom wins
        {{"--rom", "b.zip", "a.zip"}, "b.zip", -1, 0, 0, 0, -1, 0},    // bare path ignored
        {{"a.zip", "c.zip"}, "a.zip", -1, 0, 0, 0, -1, 0},             // first bare path
        {{"--fullscreen", "--windowed"}, "<none>", 0, 0, 0, 0, -1, 0}, // last wins
        {{"--windowed", "--fullscreen"}, "<none>", 1, 0, 0, 0, -1, 0},
        {{"--scale", "4"}, "<none>", -1, 4, 0, 0, -1, 0},
        {{"--scale", "x"}, "<none>", -1, 0, 0, 0, -1, 0}, // atoi: 0
        {{"--rotate", "5"}, "<none>", -1, 0, 0, 0, 5, 0},
        {{"--rotate", "-1"}, "<none>", -1, 0, 0, 0, -1, 0},
        {{"--rotate", "abc"}, "<none>", -1, 0, 0, 0, 0, 0},     // non-numeric: 0
        {{"--frames", "600x"}, "<none>", -1, 0, 0, 0, -1, 600}, // leading number
        {{"--window", "1280x800"}, "<none>", -1, 0, 1280, 800, -1, 0},
        {{"--window", "1280x800", "--window", "1280"}, "<none>", -1, 0, 0, 0, -1, 0},
        {{"--unknown", "a.zip", "-x"}, "a.zip", -1, 0, 0, 0, -1, 0},  // unknown: ignored
        {{"--scale", "--rom", "a.zip"}, "a.zip", -1, 0, 0, 0, -1, 0}, // value taken as is
    };
    for (const Row& r : rows) {
        Parsed p = parse(r.args);
        // Added to each message so that a failure names the row it came from.
        std::string where = ::testing::PrintToString(r.args);
        EXPECT_EQ(p.result, ParseResult::kRun) << where;
        EXPECT_EQ(rom_of(p.o), r.rom) << where;
        EXPECT_EQ(p.o.fullscreen, r.fullscreen) << where;
        EXPECT_EQ(p.o.scale, r.scale) << where;
        EXPECT_EQ(p.o.window_width, r.width) << where;
        EXPECT_EQ(p.o.window_height, r.height) << where;
        EXPECT_EQ(p.o.rotate, r.rotate) << where;
        EXPECT_EQ(p.o.frame_limit, r.frames) << where;
    }
}

TEST(CommandLine, FlagsAndPaths) {
    Parsed p = parse({"--portable", "--no-menu", "--state", "s.fest", "--profile", "p.json",
                      "--screenshot", "shot.png"});
    EXPECT_TRUE(p.o.portable);
    EXPECT_TRUE(p.o.no_menu);
    EXPECT_STREQ(p.o.state_path, "s.fest");
    EXPECT_STREQ(p.o.profile_path, "p.json");
    EXPECT_STREQ(p.o.screenshot_path, "shot.png");

    // A path that is too long is cut to its first 2047 characters, and parsing still goes on.
    std::string long_path(3000, 'x');
    p = parse({"--screenshot", long_path});
    EXPECT_EQ(std::string(p.o.screenshot_path), long_path.substr(0, 2047));
}

TEST(CommandLine, HelpEndsParsingWhateverElseIsGiven) {
    // Neither the complete option before --help nor the unknown one after it changes the result.
    // With a single dash, "-help" is merely an unknown option and is ignored.
    EXPECT_EQ(parse({"--rom", "a.zip", "--help", "--bogus"}).result, ParseResult::kShowUsage);
    EXPECT_EQ(parse({"-h"}).result, ParseResult::kShowUsage);
    EXPECT_EQ(parse({"-help"}).result, ParseResult::kRun);
    // A value-taking option swallows "--help" as its value.
    Parsed p = parse({"--rom", "--help"});
    EXPECT_EQ(p.result, ParseResult::kRun);
    EXPECT_EQ(rom_of(p.o), "--help");
}

TEST(Usage, TextIsExact) {
    const char* want =
        "/opt/aw/ashnwing\n"
        "  --rom PATH        ROM archive (ashnwing.zip)\n"
        "  --fullscreen      start fullscreen\n"
        "  --windowed        start in a window\n"
        "  --scale N         window size multiple\n"
        "  --window WxH      exact window size (e.g. 1280x800 to preview Steam Deck)\n"
        "  --portable        keep settings and saves beside the executable\n"
        "  --state FILE      load a save-state file at start\n"
        "  --no-menu         start the game immediately\n"
        "  --rotate N        picture rotation in quarter turns (0-3; default: original)\n"
        "  --frames N        quit after N frames (automated checks)\n"
        "  --screenshot FILE write a PNG of the last frame at exit\n"
        "  --profile FILE    use this game profile (JSON) instead of profiles/<id>.json\n";
    char text[4096];
    int n = format_usage(text, sizeof text, "/opt/aw/ashnwing", "ashnwing.zip");
    EXPECT_STREQ(text, want);
    // The result is the length of the text without its terminator.
    EXPECT_EQ(n, static_cast<int>(std::string(want).size()));

    char small[16];
    // As with snprintf, the result is the full length even when the text is cut. The 16 bytes hold
    // 15 characters and the terminator, so the program path loses its last letter.
    EXPECT_EQ(format_usage(small, sizeof small, "/opt/aw/ashnwing", "ashnwing.zip"), n);
    EXPECT_STREQ(small, "/opt/aw/ashnwin"); // cut, still terminated
}

} // namespace

namespace {

TEST(CommandLine, OverridesTheSettingsForThisRun) {
    // The numbers are the settings expected after starting from rotation 2, fullscreen 1 and scale
    // 3. Rotation wraps at four quarter turns, so 5 becomes 1 and 4 becomes 0, while -1 keeps the
    // 2. Text that is not a number reads as 0, which counts as a real rotation but leaves the
    // scale alone.
    struct Row {
        std::vector<std::string> args;
        int rotation, fullscreen, scale;
    } rows[] = {
        {{}, 2, 1, 3},
        {{"--rotate", "5"}, 1, 1, 3},
        {{"--rotate", "4"}, 0, 1, 3},
        {{"--rotate", "-1"}, 2, 1, 3},
        {{"--rotate", "abc"}, 0, 1, 3},
        {{"--windowed"}, 2, 0, 3},
        {{"--scale", "12"}, 2, 1, 12}, // beyond the settings file's limit
        {{"--scale", "0"}, 2, 1, 3},
    };
    for (const Row& r : rows) {
        // Built anew for each row, so no override carries over into the next.
        HostSettings s{};
        s.rotation = 2;
        s.fullscreen = 1;
        s.window_scale = 3;
        // Slot 0 lies below the first slot. No option here touches it, yet it must come out as 1
        // in each row, even the one without arguments.
        s.slot = 0;
        Parsed p = parse(r.args);
        apply_command_line_overrides(s, p.o);
        std::string where = ::testing::PrintToString(r.args);
        EXPECT_EQ(s.rotation, r.rotation) << where;
        EXPECT_EQ(s.fullscreen, r.fullscreen) << where;
        EXPECT_EQ(s.window_scale, r.scale) << where;
        EXPECT_EQ(s.slot, 1) << where;
    }
}

} // namespace
