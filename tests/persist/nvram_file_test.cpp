/*
 * Saves and restores a fake game's 256-byte memory through its adapter and checks the files and
 * log lines this leaves behind. The fake keeps its memory, changed-mark and fingerprint in
 * globals, because the adapter takes plain functions; the fixture resets them and makes a new
 * folder before each test. A save asks the mark, copies the memory out, which clears the mark, and
 * then writes the file. A restore reads the file and hands it to the copy-in function if the size
 * fits. The order matters for a failed write: the mark is already gone by then, so the need to
 * retry has to be remembered elsewhere.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/log.h"
#include "persist/nvram_file.h"
#include "platform/files.h"

namespace {

// A game whose non-volatile memory is 256 bytes in this file.
uint8_t memory[256];
bool dirty = false;
// Part of the file name as eight hex digits, so changing it in a test switches to another file.
uint32_t fingerprint = 0x00C0FFEE;

uint32_t fp() {
    return fingerprint;
}
// A buffer that is too small gives 0 and leaves the mark set; a full copy clears it, whether or
// not the bytes later reach the disk.
size_t get(void* buf, size_t capacity) {
    if (capacity < sizeof memory)
        return 0;
    std::memcpy(buf, memory, sizeof memory);
    dirty = false;
    return sizeof memory;
}
// Refuses any size but 256. After a copy-in the memory equals the file, so the mark is cleared
// too.
int put(const void* data, size_t size) {
    if (size != sizeof memory)
        return 0;
    std::memcpy(memory, data, size);
    dirty = false;
    return 1;
}
int is_dirty() {
    return dirty ? 1 : 0;
}

// Any failed read gives "<missing>". The string is built from pointer and length, so zero bytes in
// the image survive, and the buffer from read_file is released here.
std::string slurp(const std::string& path) {
    char* data = nullptr;
    size_t size = 0;
    if (!read_file(path.c_str(), &data, &size))
        return "<missing>";
    std::string s(data, size);
    std::free(data);
    return s;
}

struct NvramFile : ::testing::Test {
    GameAdapter a{};
    std::string folder;
    std::string log;
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/aw_nvram_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        ASSERT_TRUE(make_dirs((folder + "/nvram").c_str()));
        log = folder + "/frontend.log";
        ASSERT_TRUE(log_open(log.c_str()));
        a.id = "testgame";
        a.rom_fingerprint = fp;
        a.nvram_get = get;
        a.nvram_put = put;
        a.nvram_dirty = is_dirty;
        // These globals outlive a test, so values left by the one before would otherwise leak into
        // the next.
        std::memset(memory, 0x11, sizeof memory);
        dirty = false;
        fingerprint = 0x00C0FFEE;
    }
    void TearDown() override {
        log_close();
        std::string cmd = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string file() const { return folder + "/nvram/testgame-00C0FFEE.nv"; }
};

TEST_F(NvramFile, FirstSaveWritesThenOnlyChangesAreWritten) {
    char path[kPathBytes];
    ASSERT_TRUE(nvram_file_path(a, folder.c_str(), path, sizeof path));
    EXPECT_EQ(path, file());

    EXPECT_FALSE(save_nvram(a, folder.c_str(), false)) << "no ROM loaded";
    EXPECT_EQ(slurp(file()), "<missing>");
    EXPECT_TRUE(save_nvram(a, folder.c_str(), true)) << "a new file is always written";
    EXPECT_EQ(slurp(file()), std::string(256, '\x11'));

    memory[0] = 0x22; // changed without the mark: not written
    EXPECT_FALSE(save_nvram(a, folder.c_str(), true));
    EXPECT_EQ(slurp(file())[0], '\x11');
    dirty = true;
    EXPECT_TRUE(save_nvram(a, folder.c_str(), true));
    EXPECT_EQ(slurp(file())[0], '\x22');
    EXPECT_FALSE(dirty);

    // Without a changed-mark operation an existing file is never rewritten.
    a.nvram_dirty = nullptr;
    // With no mark function even dirty = true is not consulted. The 0x33 reaches the disk only
    // below, where the new fingerprint names a file that does not exist yet.
    memory[0] = 0x33;
    dirty = true;
    EXPECT_FALSE(save_nvram(a, folder.c_str(), true));
    EXPECT_EQ(slurp(file())[0], '\x22');

    // Another set has its own file.
    fingerprint = 0x12345678;
    EXPECT_TRUE(save_nvram(a, folder.c_str(), true));
    EXPECT_EQ(slurp(folder + "/nvram/testgame-12345678.nv")[0], '\x33');
}

TEST_F(NvramFile, FailedWriteIsLoggedAndRetriedWithoutANewChange) {
    ASSERT_TRUE(save_nvram(a, folder.c_str(), true));
    // A folder in the way of the temporary file makes the write fail, even for root.
    std::string blocker = file() + ".tmp";
    // The inner folder keeps the blocker from being empty, so a plain remove cannot clear it out
    // of the way either.
    ASSERT_TRUE(make_dirs((blocker + "/keep").c_str()));
    memory[5] = 0x55;
    dirty = true;
    EXPECT_FALSE(save_nvram(a, folder.c_str(), true));
    EXPECT_NE(slurp(log).find("NVRAM save failed: " + file()), std::string::npos);
    EXPECT_EQ(slurp(file())[5], '\x11') << "the old file stays";
    EXPECT_FALSE(dirty) << "the mark was consumed by the copy-out";
    ASSERT_EQ(std::system(("rm -rf '" + blocker + "'").c_str()), 0);
    EXPECT_TRUE(save_nvram(a, folder.c_str(), true)) << "retried although nothing changed since";
    EXPECT_EQ(slurp(file())[5], '\x55');
    // The successful retry also ends the pending state; otherwise every later call would write
    // again.
    EXPECT_FALSE(save_nvram(a, folder.c_str(), true));
}

TEST_F(NvramFile, RestoreTakesOnlyTheRightSize) {
    EXPECT_FALSE(restore_nvram(a, folder.c_str())) << "no file yet: silent";
    EXPECT_EQ(slurp(log), "");

    // One byte short of 256: the image must be dropped whole, leaving the 0x11 fill in memory.
    std::string image(255, '\x44');
    ASSERT_TRUE(write_file_atomic(file().c_str(), image.data(), image.size()));
    EXPECT_FALSE(restore_nvram(a, folder.c_str()));
    EXPECT_EQ(memory[0], 0x11);
    EXPECT_NE(slurp(log).find("NVRAM file " + file() + " ignored (unexpected size 255)"),
              std::string::npos);

    image.resize(256, '\x44');
    ASSERT_TRUE(write_file_atomic(file().c_str(), image.data(), image.size()));
    // Set beforehand to show that a restore clears it, so freshly loaded memory does not count as
    // a change to save. Byte 255 shows that the copy reached the end.
    dirty = true;
    EXPECT_TRUE(restore_nvram(a, folder.c_str()));
    EXPECT_EQ(memory[255], 0x44);
    EXPECT_FALSE(dirty);
    EXPECT_NE(slurp(log).find("NVRAM restored from " + file()), std::string::npos);

    // The valid file is still there, so only the absent copy-in function can make this restore
    // fail.
    a.nvram_put = nullptr;
    EXPECT_FALSE(restore_nvram(a, folder.c_str()));
}

} // namespace
