// Game profiles: the JSON reader's values and errors with their line numbers, the nesting limit,
// the checks, applying a profile to the descriptor copy, the search order and the feature
// negotiation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "adapter/game_adapter.h"
#include "host/profile.h"

namespace {

// Turns short JSON texts into GameProfile records and checks what the reader stored, or the
// message it left. Text tests go through parse(), which clears the record before profile_parse()
// fills it. The apply and negotiation tests hand that record on to a GameAdapter copy or a
// FeatureSet, while the ProfileSearch fixture lets apply_profile() do the whole chain on files in
// a temporary tree. Adapters are taken by value, so a change made by one test does not reach the
// next.
struct Result {
    bool ok;
    GameProfile p;
};

// The record is cleared first because profile_parse() writes just the keys it finds; a key absent
// from the text must show its "not given" value, such as -1 for a feature.
Result parse(const std::string& text) {
    Result r;
    profile_clear(r.p);
    r.ok = profile_parse(text.c_str(), text.size(), r.p);
    return r;
}

// The arrays sit under an unknown key, so they go through the code that skips values. Depth 2 with
// inner "1" gives {"junk": [[1]]}.
std::string nested_arrays(int depth, const std::string& inner) {
    return "{\"junk\": " + std::string(depth, '[') + inner + std::string(depth, ']') + "}";
}

// Unknown keys of each JSON type are mixed in with known ones: they must be skipped without an
// error and without disturbing the fields around them.
TEST(ProfileReader, Values) {
    Result r = parse(R"({
        "id": "ashnwing", "title": "Ash\u0041\u00e9\"\\\/\n", "subtitle": "sub",
        "manufacturer": "M", "year": 2000.9, "rom_hint": "x.zip", "players": 2,
        "display": {"aspect": "16:10", "rotation": 270, "integer_scale": true, "other": [1]},
        "features": {"rewind": false, "widescreen": true, "nvram": null, "extra": {}},
        "unknown": [{"a": [1, 2, {"b": null}]}, "s", -1.5e3, true, false, null]
    })");
    ASSERT_TRUE(r.ok) << r.p.error;
    EXPECT_TRUE(r.p.loaded);
    EXPECT_STREQ(r.p.id, "ashnwing");
    EXPECT_STREQ(r.p.title, "AshA?\"\\/\n");
    // A numeric year is stored as text with its fraction dropped, so 2000.9 reads as "2000".
    EXPECT_STREQ(r.p.year, "2000");
    EXPECT_STREQ(r.p.rom_hint, "x.zip");
    EXPECT_EQ(r.p.players, 2);
    // An aspect may be a "w:h" string, here 16 / 10 = 1.6, or a plain number such as the 1.25
    // further down.
    EXPECT_DOUBLE_EQ(r.p.aspect, 1.6);
    EXPECT_EQ(r.p.rotation, 270);
    EXPECT_EQ(r.p.integer_scale, 1);
    EXPECT_EQ(r.p.features[kFeatureRewind], 0);
    EXPECT_EQ(r.p.features[kFeatureWidescreen], 1);
    // Features have three states: 0 for false, 1 for true and -1 for no opinion. An explicit null
    // counts the same as leaving the key out, as save_states does here.
    EXPECT_EQ(r.p.features[kFeatureNvram], -1);
    EXPECT_EQ(r.p.features[kFeatureSaveStates], -1);

    r = parse(R"({"year": "MMXX and a long tail", "display": {"aspect": 1.25}, "title": "a",)"
              R"( "title": "b"})");
    ASSERT_TRUE(r.ok) << r.p.error;
    EXPECT_STREQ(r.p.year, "MMXX and a long"); // cut to 15 bytes
    EXPECT_DOUBLE_EQ(r.p.aspect, 1.25);
    EXPECT_STREQ(r.p.title, "b"); // the last of a repeated key
    EXPECT_TRUE(parse("  {}  \n").ok);
    EXPECT_TRUE(parse(R"({"players": 0})").ok); // 0: not given
}

// Errors met while reading carry the line they were found on. The range checks on players and on a
// numeric aspect give a message without a line number, whereas a malformed aspect string such as
// "4:0" is still reported with its line.
TEST(ProfileReader, Errors) {
    struct Row {
        const char* text;
        const char* error;
    } rows[] = {
        {"", "line 1: expected an object"},
        {"[]", "line 1: expected an object"},
        {"{\"a\" 1}", "line 1: expected ':'"},
        {"{\"a\": 1 \"b\": 2}", "line 1: expected ',' or '}'"},
        {"{\"a\": 1,}", "line 1: expected a string"},
        {"{a: 1}", "line 1: expected a string"},
        {"{\"title\": \"abc", "line 1: unterminated string"},
        {"{\"title\": 5}", "line 1: expected a string"},
        {"{\"players\": \"2\"}", "line 1: expected a number"},
        {"{\"display\": 3}", "line 1: expected an object"},
        {"{\"features\": {\"rewind\": 1}}", "line 1: expected true or false"},
        {"{\"display\": {\"integer_scale\": null}}", "line 1: expected true or false"},
        {"{\"x\": ", "line 1: unexpected end"},
        {"{\"x\": @}", "line 1: expected a number"},
        {"{\"x\": [1 2]}", "line 1: expected ',' or a closing bracket"},
        {"{\"x\": {\"k\" 1}}", "line 1: expected ':'"},
        {"{\"x\": {\"k\": 1 ]}", "line 1: expected ',' or a closing bracket"},
        {"{} x", "line 1: trailing data after the profile object"},
        {"{\n\"title\": \"t\",\n\"players\": ?\n}", "line 3: expected a number"},
        {"{\"display\": {\"aspect\": \"4:0\"}}", "line 1: display.aspect must look like \"4:3\""},
        {"{\n\n\"display\": {\"aspect\": \"wide\"}}",
         "line 3: display.aspect must look like \"4:3\""},
        {"{\"display\": {\"aspect\": 5}}", "display.aspect is out of range"},
        {"{\"display\": {\"aspect\": -1}}", "display.aspect is out of range"},
        {"{\"players\": 9}", "players must be 1-8"},
        {"{\"players\": -1}", "players must be 1-8"},
    };
    // Each row must fail in three ways that agree: the return value, the loaded flag and the exact
    // message. The row's text is printed on a mismatch because the rows share these checks.
    for (const Row& row : rows) {
        Result r = parse(row.text);
        EXPECT_FALSE(r.ok) << row.text;
        EXPECT_FALSE(r.p.loaded) << row.text;
        EXPECT_STREQ(r.p.error, row.error) << row.text;
    }
}

TEST(ProfileReader, NestingLimit) {
    // The limit is met when a value is read, not when a bracket opens. A number inside 32 arrays
    // passes, 33 arrays with nothing inside pass as well, and a number inside 33 is one level too
    // many.
    EXPECT_TRUE(parse(nested_arrays(32, "1")).ok);
    EXPECT_TRUE(parse(nested_arrays(33, "")).ok);
    Result r = parse(nested_arrays(33, "1"));
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.p.error, "line 1: nesting too deep");
    // Far deeper input stops at the limit instead of exhausting the stack.
    EXPECT_FALSE(parse(nested_arrays(100000, "1")).ok);
}

TEST(ProfileReader, DamagedTextIsAlwaysExplained) {
    // Cut and mutated copies of a full profile: every rejection carries a message, and the
    // reader never reads outside the text (checked by the sanitizer build).
    const std::string base = R"({"id": "ashnwing", "title": "T\u00e9\n", "year": 2000,)"
                             R"( "display": {"aspect": "4:3", "rotation": 90},)"
                             R"( "features": {"rewind": true}, "x": [1, {"y": [null]}]})";
    // Mostly JSON punctuation and letters from its literals, so that a mutation tends to hit the
    // grammar instead of just changing a string's content.
    const char alphabet[] = "{}[]\":,\\ tfn0-.e\nu\"";
    // A fixed seed makes the 4000 texts the same on each run, so a failure can be repeated. The
    // unsigned arithmetic of the generator wraps at 32 bits by definition.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 4000; ++i) {
        std::string t = base;
        // Odd rounds cut the text to a length from 0 up to its full size; even rounds keep it
        // whole. A cut to 0 leaves nothing to mutate, which is why the loop below also tests for
        // empty, as a modulo by size 0 would be undefined.
        if (i % 2)
            t.resize(next() % (t.size() + 1));
        for (int k = 0; k < 3 && !t.empty(); ++k)
            t[next() % t.size()] = alphabet[next() % (sizeof alphabet - 1)];
        Result r = parse(t);
        // A damaged text can still be valid, for instance when a letter inside the title changes,
        // so acceptance is no failure here.
        if (!r.ok) {
            EXPECT_NE(r.p.error[0], '\0') << t;
        }
        EXPECT_EQ(r.ok, r.p.loaded) << t;
    }
}

TEST(ProfileApply, ReplacesCopyFields) {
    GameAdapter a = ashnwing_adapter();
    Result r = parse(R"({"title": "New", "rom_hint": "other.zip", "players": 4,)"
                     R"( "display": {"aspect": "16:10", "rotation": 450}})");
    ASSERT_TRUE(r.ok);
    apply_profile_to_adapter(r.p, a);
    EXPECT_STREQ(a.title, "New");
    // The profile has no subtitle, so the adapter's own text stays.
    EXPECT_STREQ(a.subtitle, "native port");
    EXPECT_STREQ(a.rom_hint, "other.zip");
    EXPECT_DOUBLE_EQ(a.aspect, 1.6);
    // Degrees become quarter turns after full circles are taken off: 450 - 360 = 90, which is 1.
    EXPECT_EQ(a.rotation, 1);
    EXPECT_EQ(a.players, 2);                               // the adapter wins
    EXPECT_STREQ(ashnwing_adapter().title, "Ashen Wings"); // the adapter's own record is untouched

    GameAdapter b = ashnwing_adapter();
    Result odd = parse(R"({"display": {"rotation": 45}})");
    apply_profile_to_adapter(odd.p, b);
    // 45 degrees is no whole quarter turn, so the adapter's value of 3 is kept.
    EXPECT_EQ(b.rotation, 3);
    Result turn = parse(R"({"display": {"rotation": 270}})");
    apply_profile_to_adapter(turn.p, b);
    EXPECT_EQ(b.rotation, 3);
}

TEST(Features, NegotiationTable) {
    GameAdapter full = ashnwing_adapter();
    GameAdapter bare = full;
    bare.save_state = nullptr; // no state operations: states, rewind and movies unsupported
    bare.nvram_put = nullptr;

    FeatureSet f;
    // With no profile, each feature the adapter supports is on. Widescreen is the one it does not
    // support, and nobody asked for it, so the summary says n/a.
    negotiate_features(nullptr, full, f);
    for (int i = 0; i < kFeatureCount; ++i)
        EXPECT_EQ(f.on[i], i != kFeatureWidescreen) << kFeatureNames[i];
    EXPECT_STREQ(f.summary, "save_states: on,  rewind: on,  nvram: on,  input_movies: on,  "
                            "gadgets: on,  input_display: on,  screenshots: on,  widescreen: n/a");

    Result r = parse(R"({"features": {"save_states": false, "rewind": true,)"
                     R"( "nvram": false, "widescreen": true}})");
    ASSERT_TRUE(r.ok);
    // Shows how the summary words an unsupported feature: "unsupported" if the profile asked for
    // it with true, as for rewind and widescreen, and "n/a" if it said false or nothing, as for
    // save_states and input_movies.
    negotiate_features(&r.p, bare, f);
    EXPECT_FALSE(f.on[kFeatureSaveStates]);
    EXPECT_FALSE(f.on[kFeatureRewind]);
    EXPECT_FALSE(f.on[kFeatureInputMovies]);
    EXPECT_FALSE(f.on[kFeatureNvram]);
    EXPECT_TRUE(f.on[kFeatureGadgets]);
    EXPECT_STREQ(f.summary, "save_states: n/a,  rewind: unsupported,  nvram: n/a,  "
                            "input_movies: n/a,  gadgets: on,  input_display: on,  "
                            "screenshots: on,  widescreen: unsupported");

    // Here the adapter supports rewind and the profile turns it down, which gives the third
    // wording, "off". Save states are not mentioned and stay on.
    Result off = parse(R"({"features": {"rewind": false, "gadgets": true}})");
    negotiate_features(&off.p, full, f);
    EXPECT_FALSE(f.on[kFeatureRewind]);
    EXPECT_TRUE(f.on[kFeatureSaveStates]);
    EXPECT_NE(std::strstr(f.summary, "rewind: off,"), nullptr);
}

// Builds a private directory tree for each test with the three places a profile is searched in:
// the data directory, beside the program, and the share directory reached from the program's
// directory.
class ProfileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() overwrites the X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char templ[] = "/tmp/aw_profile_XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        root_ = templ;
        // The trailing slash matters, here and in exe_: file names are appended directly to these
        // strings.
        data_ = root_ + "/data/";
        exe_ = root_ + "/app/bin/";
        std::filesystem::create_directories(data_ + "profiles");
        std::filesystem::create_directories(exe_ + "profiles");
        std::filesystem::create_directories(root_ + "/app/share/ashnwing/profiles");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // following run() reads it.
    void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // Starts from a fresh adapter copy on each call, so a title from an earlier profile cannot
    // linger. The profile and features of the last call stay in the fixture for the checks.
    GameAdapter run(const char* given) {
        GameAdapter a = ashnwing_adapter();
        apply_profile(given, data_.c_str(), exe_.c_str(), a, profile_, features_);
        return a;
    }
    std::string root_, data_, exe_;
    GameProfile profile_;
    FeatureSet features_;
};

// Files are added from the lowest priority to the highest and none is removed, so each new one has
// to win over those already there.
TEST_F(ProfileSearch, OrderAndFallbacks) {
    write(root_ + "/app/share/ashnwing/profiles/ashnwing.json", R"({"title": "share"})");
    EXPECT_STREQ(run(nullptr).title, "share");
    write(exe_ + "profiles/ashnwing.json", R"({"title": "beside"})");
    EXPECT_STREQ(run(nullptr).title, "beside");
    write(data_ + "profiles/ashnwing.json", R"({"title": "data"})");
    EXPECT_STREQ(run(nullptr).title, "data");
    EXPECT_EQ(std::string(profile_.path), data_ + "profiles/ashnwing.json");
    // A given path that does not exist falls back to the search.
    EXPECT_STREQ(run((root_ + "/missing.json").c_str()).title, "data");
    write(root_ + "/given.json", R"({"title": "given", "features": {"rewind": false}})");
    EXPECT_STREQ(run((root_ + "/given.json").c_str()).title, "given");
    EXPECT_FALSE(features_.on[kFeatureRewind]);
}

TEST_F(ProfileSearch, RejectedProfilesContributeNothing) {
    // The title and the feature are well formed and come before the stray commas, so the reader
    // has met both by the time it fails. Neither may reach the adapter or the features.
    write(root_ + "/bad.json", "{\n\"title\": \"x\",\n\"features\": {\"rewind\": false}\n,,}");
    GameAdapter a = run((root_ + "/bad.json").c_str());
    EXPECT_STREQ(a.title, "Ashen Wings");
    EXPECT_FALSE(profile_.loaded);
    EXPECT_TRUE(features_.on[kFeatureRewind]);

    // This text parses, but its id names another game than the adapter's, and that alone rejects
    // the profile.
    write(root_ + "/other.json", R"({"id": "other", "title": "x", "features": {"rewind": false}})");
    a = run((root_ + "/other.json").c_str());
    EXPECT_STREQ(a.title, "Ashen Wings");
    EXPECT_FALSE(profile_.loaded);
    EXPECT_TRUE(features_.on[kFeatureRewind]);

    GameProfile p;
    EXPECT_FALSE(load_profile_file((root_ + "/none.json").c_str(), p));
    // A file that cannot be opened is reported with its full path and no line number.
    EXPECT_EQ(std::string(p.error), "cannot read " + root_ + "/none.json");
}

} // namespace
