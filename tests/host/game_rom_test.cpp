// The ROM search order and the host's ROM load procedure, driven through a descriptor copy
// whose operations are test doubles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/game_rom.h"
#include "host/host_state.h"

namespace {

// Checks find_rom and load_game_rom against a real directory tree while the adapter's load, unload
// and fingerprint operations are doubles. The fixture builds a new tree under /tmp, moves the
// process into its cwd folder and points USERPROFILE at its home folder, so the search places lie
// inside the tree. The load and unload doubles append to one shared log, g_calls, which shows both
// the calls and their order, while g_accept decides whether a load succeeds. SetUp resets both
// globals, and TearDown restores the process state it changed before deleting the tree.
std::vector<std::string> g_calls;
bool g_accept = true;

// Logs the path before deciding, so a rejected load shows up in g_calls too. On rejection the text
// put in err is what LoadSuccessAndFailure expects to find in rom_status.
int fake_load(const char* path, char* err, size_t size) {
    g_calls.push_back(std::string("load ") + path);
    if (g_accept)
        return 1;
    std::snprintf(err, size, "missing file prg0.u1");
    return 0;
}
void fake_unload() {
    g_calls.push_back("unload");
}
uint32_t fake_fingerprint() {
    return 0x1234ABCD;
}

class GameRom : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/aw_rom_XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        root_ = templ;
        for (const char* d : {"/exe", "/data/roms", "/home/Downloads", "/home/roms", "/cwd"})
            std::filesystem::create_directories(root_ + d);
        saved_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_ + "/cwd");
        // The text is copied because the setenv below may invalidate the pointer getenv returned.
        // The flag keeps an unset variable apart from an empty one, so TearDown knows whether to
        // set or unset it.
        const char* up = std::getenv("USERPROFILE");
        had_profile_ = up != nullptr;
        if (up)
            saved_profile_ = up;
        ::setenv("USERPROFILE", (root_ + "/home").c_str(), 1);

        hs_ = std::make_unique<HostState>();
        host_state_init(*hs_, ashnwing_adapter());
        // The executable folder ends in a slash and the data folder does not, yet SearchOrder
        // expects a single slash before the file name in both cases.
        std::snprintf(hs_->exe_folder, sizeof hs_->exe_folder, "%s/exe/", root_.c_str());
        std::snprintf(hs_->data_folder, sizeof hs_->data_folder, "%s/data", root_.c_str());
        hs_->adapter.load_rom = fake_load;
        hs_->adapter.unload = fake_unload;
        hs_->adapter.rom_fingerprint = fake_fingerprint;
        g_calls.clear();
        g_accept = true;
    }
    void TearDown() override {
        // Leave the tree before it is removed, or the process would be left in a deleted working
        // directory.
        std::filesystem::current_path(saved_cwd_);
        if (had_profile_)
            ::setenv("USERPROFILE", saved_profile_.c_str(), 1);
        else
            ::unsetenv("USERPROFILE");
        std::filesystem::remove_all(root_);
    }
    void touch(const std::string& rel) { std::ofstream(root_ + rel) << "zip"; }
    std::string rom() const { return hs_->settings.rom; }

    std::string root_;
    std::filesystem::path saved_cwd_;
    bool had_profile_ = false;
    std::string saved_profile_;
    std::unique_ptr<HostState> hs_;
};

TEST_F(GameRom, SearchOrder) {
    find_rom(*hs_);
    EXPECT_EQ(rom(), ""); // nothing anywhere: the setting stays as it was

    // Listed from lowest to highest priority. The files pile up, so each new one has to beat all
    // those before it: in the third pass the Downloads file wins although the cwd and home/roms
    // files still exist.
    const char* order[] = {
        "/cwd/ashnwing.zip",       "/home/roms/ashnwing.zip", "/home/Downloads/ashnwing.zip",
        "/data/roms/ashnwing.zip", "/data/ashnwing.zip",      "/exe/ashnwing.zip"};
    for (const char* rel : order) {
        touch(rel);
        // Without this the path found in the previous pass, whose file still exists, would be
        // kept.
        hs_->settings.rom[0] = '\0';
        find_rom(*hs_);
        // A hit in the working directory is stored as the bare file name; the others are stored
        // with their full path.
        std::string want =
            std::strcmp(rel, "/cwd/ashnwing.zip") == 0 ? "ashnwing.zip" : root_ + rel;
        EXPECT_EQ(rom(), want) << rel;
    }
}

TEST_F(GameRom, ExistingSettingIsKeptMissingOneReplaced) {
    touch("/data/ashnwing.zip");
    touch("/elsewhere.zip");
    std::snprintf(hs_->settings.rom, sizeof hs_->settings.rom, "%s/elsewhere.zip", root_.c_str());
    find_rom(*hs_);
    EXPECT_EQ(rom(), root_ + "/elsewhere.zip");

    std::snprintf(hs_->settings.rom, sizeof hs_->settings.rom, "%s/gone.zip", root_.c_str());
    find_rom(*hs_);
    EXPECT_EQ(rom(), root_ + "/data/ashnwing.zip");

    std::filesystem::remove(root_ + "/data/ashnwing.zip");
    std::snprintf(hs_->settings.rom, sizeof hs_->settings.rom, "%s/gone.zip", root_.c_str());
    find_rom(*hs_);
    EXPECT_EQ(rom(), root_ + "/gone.zip"); // no candidate: left as it was
}

TEST_F(GameRom, HomeCandidatesNeedTheHomeFolder) {
    ::unsetenv("USERPROFILE");
    // Both variables are removed so that neither can supply a home folder. HOME is copied first,
    // since the pointer must not be used after unsetenv.
    const char* home = std::getenv("HOME");
    std::string saved_home = home ? home : "";
    ::unsetenv("HOME");
    touch("/home/Downloads/ashnwing.zip");
    find_rom(*hs_);
    EXPECT_EQ(rom(), "");
    if (home)
        ::setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(GameRom, LoadSuccessAndFailure) {
    // Pretend a game is running, so the check below shows that loading ends it.
    hs_->game_running = true;
    std::string path = root_ + "/a.zip";
    EXPECT_TRUE(load_game_rom(*hs_, path.c_str()));
    EXPECT_FALSE(hs_->game_running);
    EXPECT_TRUE(hs_->rom_loaded);
    EXPECT_TRUE(hs_->slots_dirty);
    EXPECT_EQ(rom(), path);
    EXPECT_STREQ(hs_->rom_status, "");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"unload", "load " + path}));

    // Loading the path held by the setting itself.
    EXPECT_TRUE(load_game_rom(*hs_, hs_->settings.rom));
    // Here the argument points into the same buffer that a successful load writes, so the path
    // must survive source and destination being one.
    EXPECT_EQ(rom(), path);

    g_accept = false;
    g_calls.clear();
    EXPECT_FALSE(load_game_rom(*hs_, (root_ + "/b.zip").c_str()));
    EXPECT_FALSE(hs_->rom_loaded);
    EXPECT_STREQ(hs_->rom_status, "missing file prg0.u1");
    EXPECT_EQ(rom(), path); // a rejected archive is not remembered
    EXPECT_EQ(g_calls, (std::vector<std::string>{"unload", "load " + root_ + "/b.zip"}));

    g_calls.clear();
    EXPECT_FALSE(load_game_rom(*hs_, nullptr));
    EXPECT_STREQ(hs_->rom_status, "No ROM selected.");
    // A null path still unloads the previous game, but the load operation is not reached.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"unload"}));

    hs_->adapter.unload = nullptr; // an absent operation is skipped
    g_calls.clear();
    g_accept = true;
    EXPECT_TRUE(load_game_rom(*hs_, path.c_str()));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"load " + path}));
}

} // namespace
