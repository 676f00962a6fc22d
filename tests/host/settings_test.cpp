// The settings file: the store's reading and writing rules, and the settings table's defaults,
// clamping and save order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "adapter/game_adapter.h"
#include "host/settings.h"
#include "host/settings_store.h"

namespace {

// Moves settings text through the store and the settings table and compares what comes out at each
// stage. Store owns one SettingsStore, filled from text on construction and freed on destruction,
// and format() writes it back to text. settings_from() goes one step further and gives the
// HostSettings that a file with that text would produce. Store tests use the first alone; settings
// tests combine both, and the save tests write HostSettings back into a Store.
struct Store {
    SettingsStore s;
    Store() = default;
    explicit Store(const std::string& text) { settings_parse(s, text.data(), text.size()); }
    // Runs even when a failed ASSERT leaves the test early, so the entries are released in that
    // case too.
    ~Store() { settings_free(s); }
    std::string format() const {
        size_t n = 0;
        // The caller owns the returned buffer and releases it with free(). A null result becomes
        // "<null>", so that a comparison fails with readable text instead of a crash.
        char* t = settings_format(s, &n);
        std::string out = t ? std::string(t, n) : "<null>";
        std::free(t);
        return out;
    }
};

// Formatted text starts with this line, and each section after it starts with a blank line; that
// is why the expected texts continue with "\n[".
const char kHeader[] =
    "# Settings written by the frontend. Safe to edit while the game is closed.\n";

// The order matters: zero the record, set the defaults, then read the store. Keys that are
// missing, empty or incomplete leave the field as it was, so the defaults must be in place first.
HostSettings settings_from(const std::string& text) {
    const GameAdapter& a = ashnwing_adapter();
    HostSettings hs;
    std::memset(&hs, 0, sizeof hs);
    apply_default_settings(hs, a);
    apply_default_bindings(hs, a);
    Store st(text);
    settings_from_store(hs, st.s, a);
    return hs;
}

TEST(SettingsStore, ReadingRules) {
    Store st("top = level\r\n"
             "[display]  trailing text\r\n"
             "\t window_scale \t=\t 4 \t\r\n"
             "# comment = ignored\n"
             "; also = ignored\n"
             "volume\n"
             "[broken\n"
             "gamma = 120\n"
             "gamma = 130\n"
             "empty =\n"
             "eq = a=b\n"
             "[]\n"
             "blank = yes");
    // Keys before the first header belong to the section with the empty name.
    EXPECT_STREQ(settings_get(st.s, "", "top"), "level");
    // Spaces and tabs around key and value are removed, as is the carriage return of a Windows
    // line end. Text after the closing bracket of the header is ignored.
    EXPECT_STREQ(settings_get(st.s, "display", "window_scale"), "4");
    EXPECT_EQ(settings_get(st.s, "display", "volume"), nullptr); // no "=": ignored
    EXPECT_EQ(settings_get(st.s, "display", "# comment"), nullptr);
    // "[broken" has no "]", so the section stays "display"; of two equal keys the first counts.
    EXPECT_STREQ(settings_get(st.s, "display", "gamma"), "120");
    // A key with nothing after "=" is stored as an empty string, which differs from the null
    // returned for a key that is not there.
    EXPECT_STREQ(settings_get(st.s, "display", "empty"), "");
    // The line is split at its first "=", so later ones belong to the value.
    EXPECT_STREQ(settings_get(st.s, "display", "eq"), "a=b");
    // "[]" leads back to the section with the empty name. The last line has no newline and still
    // counts.
    EXPECT_STREQ(settings_get(st.s, "", "blank"), "yes");
    // top, window_scale, gamma twice, empty, eq and blank: the repeated key keeps an entry of its
    // own.
    EXPECT_EQ(st.s.count, 7);

    // A byte-order mark before the first line does not hide its section header.
    Store bom("\xEF\xBB\xBF[paths]\nrom = a.zip\n");
    EXPECT_STREQ(settings_get(bom.s, "paths", "rom"), "a.zip");
}

// The prefix picks the base: 0x10 is 16 and 010 is octal 8. Reading stops at the first character
// that does not fit, so 42abc gives 42, and text without a leading number gives the fallback 77. A
// number too large for an int ends at 2147483647 instead of wrapping.
TEST(SettingsStore, IntegerConversion) {
    Store st("[s]\nhex = 0x10\noct = 010\ndec = 42abc\nneg = -3\nnone = abc\nempty =\n"
             "huge = 99999999999999\n");
    struct Row {
        const char* key;
        int want;
    } rows[] = {{"hex", 16},  {"oct", 8},    {"dec", 42},     {"neg", -3},
                {"none", 77}, {"empty", 77}, {"missing", 77}, {"huge", 2147483647}};
    for (const Row& r : rows)
        EXPECT_EQ(settings_get_int(st.s, "s", r.key, 77), r.want) << r.key;
}

// Section a appears twice in the input and once in the output, with z moved up next to x. A new
// key goes to the end of its section and a new section to the end of the file. Keys without a
// section are written under "[]", which reads back as the empty name.
TEST(SettingsStore, WritingKeepsSectionsTogetherInFirstSeenOrder) {
    Store st("orphan = 1\n[a]\nx = 1\n[b]\ny = 2\n[a]\nz = 3\n");
    settings_set(st.s, "b", "new", "n");
    settings_set(st.s, "c", "k", "v");
    EXPECT_EQ(st.format(), std::string(kHeader) + "\n[]\norphan = 1\n"
                                                  "\n[a]\nx = 1\nz = 3\n"
                                                  "\n[b]\ny = 2\nnew = n\n"
                                                  "\n[c]\nk = v\n");
}

TEST(SettingsStore, DuplicateEntriesFirstIsUpdatedSecondWrittenBack) {
    Store st("[ui]\nslot = 3\nslot = 7\n");
    EXPECT_STREQ(settings_get(st.s, "ui", "slot"), "3");
    // The update hits the first entry, the one settings_get() returns. Reading the written file
    // therefore gives 5, although the line with 7 is still there.
    settings_set_int(st.s, "ui", "slot", 5);
    EXPECT_EQ(st.format(), std::string(kHeader) + "\n[ui]\nslot = 5\nslot = 7\n");
}

TEST(SettingsStore, TextsAreCutToTheirSizes) {
    std::string long_key(100, 'k');
    std::string long_value(3000, 'v');
    Store st("[" + std::string(80, 's') + "]\n" + long_key + " = " + long_value + "\n");
    ASSERT_EQ(st.s.count, 1);
    EXPECT_EQ(std::strlen(st.s.entries[0].section), 47u);
    EXPECT_EQ(std::strlen(st.s.entries[0].key), 63u);
    EXPECT_EQ(std::strlen(st.s.entries[0].value), 2047u);

    // However long a line is, its key and value are found; only they are cut.
    Store wide("[s]\n" + std::string(7000, 'k') + " = v\n" + "pad =" + std::string(9000, ' ') +
               "far\n" + "after = 1\n");
    // The stored key has been cut to 63 characters, so the lookup has to use the cut form.
    EXPECT_STREQ(settings_get(wide.s, "s", std::string(63, 'k').c_str()), "v");
    // The 9000 blanks are trimmed before the value is cut to size; in the other order nothing of
    // "far" would be left.
    EXPECT_STREQ(settings_get(wide.s, "s", "pad"), "far");
    EXPECT_STREQ(settings_get(wide.s, "s", "after"), "1");
}

// Numbers outside a field's range mostly move to the nearest limit: window_scale 12 becomes 8 and
// gamma 10 becomes 50. Fullscreen and vsync are taken as they stand.
TEST(Settings, ClampingOnRead) {
    HostSettings s = settings_from("[display]\nwindow_scale = 12\ngamma = 10\nvsync = 2\n"
                                   "brightness = 151\nrotation = 7\nfullscreen = 5\n"
                                   "[ui]\nslot = 0\nrewind_mb = 4\n[audio]\nvolume =\n"
                                   "latency_ms = 1000\n[input]\ndeadzone = 1\n");
    EXPECT_EQ(s.window_scale, 8);
    EXPECT_EQ(s.gamma, 50);
    EXPECT_EQ(s.vsync, 2); // not limited: counts as on
    EXPECT_EQ(s.brightness, 150);
    EXPECT_EQ(s.rotation, 3);
    EXPECT_EQ(s.fullscreen, 5);
    EXPECT_EQ(s.slot, 1);
    EXPECT_EQ(s.rewind_mb, 16);
    EXPECT_EQ(s.volume, 80); // empty value keeps the default
    EXPECT_EQ(s.latency_ms, 250);
    EXPECT_EQ(s.deadzone, 5);
    // A slot out of range goes back to 1 at either end: 11 does not become 10, the highest slot.
    EXPECT_EQ(settings_from("[ui]\nslot = 11\n").slot, 1);
    EXPECT_EQ(settings_from("[ui]\nslot = 10\n").slot, 10);
}

TEST(Settings, Defaults) {
    ::unsetenv("SteamDeck");
    ::unsetenv("STEAM_DECK");
    // The default for fullscreen depends on the environment, so both variables are removed first;
    // otherwise the result would vary with the machine.
    HostSettings s = settings_from("");
    EXPECT_EQ(s.fullscreen, 0);
    EXPECT_EQ(s.window_scale, 3);
    EXPECT_EQ(s.rotation, 3); // the adapter's rotation
    EXPECT_EQ(s.dip_words[0], 0xFFF9);
    EXPECT_EQ(s.mask_strength, 30);
    EXPECT_EQ(s.border, 1);
    // Controllers count from 0, so the fourth player gets controller 3.
    EXPECT_EQ(s.player_controller[3], 3);
    EXPECT_EQ(s.hotkeys[kHotkeyPause].key, 72);
    EXPECT_EQ(s.hotkeys[kHotkeyPause].alt_key, 19);
    EXPECT_EQ(s.gadgets[2].position, 3); // input_display
    ::setenv("STEAM_DECK", "", 1);
    // The variable is set to an empty text, which shows that its presence decides and not its
    // value.
    EXPECT_EQ(settings_from("").fullscreen, 1);
    ::unsetenv("STEAM_DECK");
}

// Bindings are lists of key, alt_key and controller and need three numbers; with fewer, the whole
// entry is ignored. Gadget lists may be shorter, and then just the leading fields change.
TEST(Settings, PatternValues) {
    HostSettings s = settings_from("[gameplay]\ndsw1 = 0xFFFA\n"
                                   "[input]\np1_up = 1,2,3\np1_down = 9,9\n"
                                   "[hotkeys]\nmenu = 7,-1,5\n"
                                   "[gadgets]\nfps = 1\nscore_p2 = 1,2,3,4,5,6\n");
    EXPECT_EQ(s.dip_words[0], 0xFFFA);
    // 65530 is 0xFFFA in decimal, so both notations give the same word.
    EXPECT_EQ(settings_from("[gameplay]\ndsw1 = 65530\n").dip_words[0], 0xFFFA);
    // Only the low 16 bits are kept: 0x1FFFA loses its top bit and becomes 0xFFFA.
    EXPECT_EQ(settings_from("[gameplay]\ndsw1 = 0x1FFFA\n").dip_words[0], 0xFFFA);
    EXPECT_EQ(s.inputs[0].key, 1);
    EXPECT_EQ(s.inputs[0].alt_key, 2);
    EXPECT_EQ(s.inputs[0].controller, 3);
    EXPECT_EQ(s.inputs[1].key, ashnwing_adapter().inputs[1].key); // two numbers: default kept
    EXPECT_EQ(s.hotkeys[kHotkeyMenu].key, 7);
    EXPECT_EQ(s.hotkeys[kHotkeyMenu].controller, 5);
    EXPECT_EQ(s.gadgets[0].enabled, 1);  // only enabled given
    EXPECT_EQ(s.gadgets[0].position, 1); // the rest keep their values
    // The fifth number is offset_y; the sixth has no field and is ignored.
    EXPECT_EQ(s.gadgets[4].offset_y, 5); // score_p2
}

TEST(Settings, FirstSaveWritesSectionsInSaveOrder) {
    const GameAdapter& a = ashnwing_adapter();
    HostSettings s = settings_from("");
    // The store starts empty, so the order of the output comes from settings_to_store() and not
    // from a file read earlier.
    Store st;
    settings_to_store(s, st.s, a);
    std::string text = st.format();
    const char* order[] = {"[paths]\nrom = \nbrowse_dir = \n",
                           "\n[display]\nfullscreen = ",
                           "border = 1\nrotation = 3\n",
                           "\n[audio]\nvolume = 80\nmute = 0\nlatency_ms = 64\ndevice = \n",
                           "\n[ui]\naccent = 0\n",
                           "slot = 1\n",
                           "\n[input]\ndeadzone = 30\nmenu_combo = 0\np1_controller = 0\n",
                           "p4_controller = 3\np1_up = 82,26,11\n",
                           "test = 59,-1,-1\n",
                           "\n[hotkeys]\nmenu = 41,-1,-1\n",
                           "reset = 60,-1,-1\n",
                           "\n[gameplay]\ndsw1 = 0xFFF9\n",
                           "\n[gadgets]\nfps = 0,1,1,0,0\nframe_time = 0,0,1,0,0\n"
                           "input_display = 0,3,1,0,0\nscore_p1 = 0,0,1,0,0\n"
                           "score_p2 = 0,0,1,0,0\n"};
    // Each search starts where the previous piece ended, so the pieces must appear in this order,
    // with other keys allowed between them. The last piece has to end the text, which rules out
    // extra output after the gadgets.
    size_t at = 0;
    for (const char* piece : order) {
        size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\nin\n" << text;
        at = found + std::strlen(piece);
    }
    EXPECT_EQ(at, text.size());
    // A reverse search limited to position 0 finds the header only at the very start.
    EXPECT_EQ(text.rfind(kHeader, 0), 0u);
}

TEST(Settings, UnknownKeysSurviveASaveInPlaceAndCommentsAreDropped) {
    const GameAdapter& a = ashnwing_adapter();
    Store st("# my notes\n[display]\nwindow_scale = 5\nmy_tweak = 1\n[extra]\nkeep = me\n");
    HostSettings s = settings_from("");
    settings_from_store(s, st.s, a);
    EXPECT_EQ(s.window_scale, 5);
    // Saving into the store that was read keeps its entries in place: window_scale is updated
    // where it stands, and fullscreen, missing from the file, is added behind my_tweak.
    settings_to_store(s, st.s, a);
    std::string text = st.format();
    EXPECT_EQ(text.find("my notes"), std::string::npos);
    EXPECT_NE(text.find("[display]\nwindow_scale = 5\nmy_tweak = 1\nfullscreen = 0\n"),
              std::string::npos)
        << text;
    // The unknown section keeps its place: after display, before the sections added later.
    size_t extra = text.find("\n[extra]\nkeep = me\n");
    // This must stop the test on failure, because npos is the largest value and the "less than"
    // check below would pass with it.
    ASSERT_NE(extra, std::string::npos);
    EXPECT_LT(text.find("[display]"), extra);
    // In a new file paths comes first; here it is added at save time and so lands behind the
    // sections already read.
    EXPECT_GT(text.find("[paths]"), extra);
}

TEST(Settings, FileRoundTripAndWriteFailure) {
    char templ[] = "/tmp/aw_settings_XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    std::string path = std::string(templ) + "/settings.ini";
    const GameAdapter& a = ashnwing_adapter();
    HostSettings s = settings_from("");
    // Differs from the default of 3, so a 6 after loading can only come from the file.
    s.window_scale = 6;
    std::strcpy(s.rom, "/roms/ashnwing.zip");
    Store out;
    ASSERT_TRUE(save_settings(s, out.s, a, path.c_str()));

    Store in;
    ASSERT_TRUE(settings_load(in.s, path.c_str()));
    HostSettings back = settings_from("");
    settings_from_store(back, in.s, a);
    EXPECT_EQ(back.window_scale, 6);
    EXPECT_STREQ(back.rom, "/roms/ashnwing.zip");

    Store none;
    // A missing file is reported as false and leaves the store empty and usable.
    EXPECT_FALSE(settings_load(none.s, (std::string(templ) + "/missing.ini").c_str()));
    EXPECT_EQ(none.s.count, 0);
    // The parent directories do not exist, so the file cannot be created and the save reports
    // failure.
    EXPECT_FALSE(save_settings(s, out.s, a, (std::string(templ) + "/no/dir/s.ini").c_str()));
    std::string cmd = std::string("rm -rf ") + templ;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

} // namespace
