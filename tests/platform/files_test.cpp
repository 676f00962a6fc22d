// File utilities: path arithmetic, folder creation, whole-file reads, atomic writes that keep
// the old file on failure, the listing order and non-ASCII names.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// Makes a new folder for one test and removes it with its contents when the object goes out of
// scope, also when a failed ASSERT returns early.
class TempFolder {
public:
    TempFolder() {
        char templ[] = "/tmp/aw_files_XXXXXX";
        const char* made = ::mkdtemp(templ);
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "";
    }
    ~TempFolder() {
        // With an error code remove_all reports trouble through it and does not throw, which would
        // end the program from a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string sub(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string read_all(const std::string& path) {
    char* data = nullptr;
    size_t size = 0;
    if (!read_file(path.c_str(), &data, &size))
        return "<unreadable>";
    std::string s(data, size);
    std::free(data);
    return s;
}

bool write_text(const std::string& path, const std::string& text) {
    return write_file_atomic(path.c_str(), text.data(), text.size());
}

TEST(PathJoin, SeparatorRules) {
    // Either kind of slash at the end of the base counts as a separator and is not doubled. An
    // empty base still gets one, giving /a.zip.
    struct Row {
        const char* base;
        const char* name;
        const char* want;
    } rows[] = {
        {"/data/", "settings.ini", "/data/settings.ini"},
        {"/data", "settings.ini", "/data/settings.ini"},
        {"C:\\games\\", "a.zip", "C:\\games\\a.zip"},
        {"", "a.zip", "/a.zip"},
    };
    for (const Row& r : rows) {
        char out[kPathBytes];
        EXPECT_TRUE(path_join(out, sizeof out, r.base, r.name));
        EXPECT_STREQ(out, r.want) << r.base << " + " << r.name;
    }
    // The joined path has 16 characters, so 7 of them and the terminator fit. The false result is
    // what tells a caller that the text was cut.
    char small[8];
    EXPECT_FALSE(path_join(small, sizeof small, "/folder", "file.txt"));
    EXPECT_EQ(std::strlen(small), 7u); // cut to fit, still terminated
}

TEST(PathParts, FileNameAndParent) {
    EXPECT_STREQ(file_name_of("/a/b/c.zip"), "c.zip");
    EXPECT_STREQ(file_name_of("C:\\roms\\x.zip"), "x.zip");
    EXPECT_STREQ(file_name_of("plain"), "plain");
    EXPECT_STREQ(file_name_of("dir/"), "");

    // The separator is dropped from the parent except where it is the root itself: /usr gives /
    // and C:\games gives C:\, while /a/b/c.zip gives /a/b. A name without a separator has an empty
    // parent of length 0.
    struct Row {
        const char* path;
        const char* want;
    } rows[] = {
        {"C:\\games", "C:\\"}, {"/usr", "/"},          {"\\x", "\\"},
        {"name", ""},          {"/a/b/c.zip", "/a/b"}, {"rel\\sub\\f", "rel\\sub"},
    };
    for (const Row& r : rows) {
        char out[kPathBytes];
        size_t n = parent_of(r.path, out, sizeof out);
        EXPECT_STREQ(out, r.want) << r.path;
        EXPECT_EQ(n, std::strlen(r.want));
    }
}

TEST(MakeDirs, CreatesParentsAndAcceptsExisting) {
    TempFolder t;
    std::string deep = t.sub("one/two/three");
    // The doubled slash at the end must not count as one more, nameless folder.
    EXPECT_TRUE(make_dirs((deep + "//").c_str()));
    EXPECT_TRUE(is_dir(deep.c_str()));
    EXPECT_TRUE(make_dirs(deep.c_str())); // already there
    EXPECT_FALSE(is_file(deep.c_str()));

    ASSERT_TRUE(write_text(t.sub("plain"), "x"));
    EXPECT_TRUE(is_file(t.sub("plain").c_str()));
    EXPECT_FALSE(make_dirs(t.sub("plain").c_str())); // a file is in the way
    EXPECT_FALSE(make_dirs(t.sub("plain/below").c_str()));
}

TEST(ReadFile, EmptyFileHasTerminator) {
    TempFolder t;
    ASSERT_TRUE(write_text(t.sub("empty"), ""));
    char* data = nullptr;
    // Starts at a wrong value so that the 0 checked below must have been written by the call.
    size_t size = 99;
    ASSERT_TRUE(read_file(t.sub("empty").c_str(), &data, &size));
    EXPECT_EQ(size, 0u);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], '\0');
    std::free(data);

    // data still holds the address just freed, so the null check shows that a failed read resets
    // the pointer and nobody frees it twice.
    EXPECT_FALSE(read_file(t.sub("missing").c_str(), &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(read_file(t.path().c_str(), &data, &size)); // a folder is not a file
}

TEST(WriteFileAtomic, ReplacesWholeFile) {
    TempFolder t;
    std::string p = t.sub("settings.ini");
    // The first text is longer than the second, so writing over the file in place without
    // shortening it would leave a tail.
    ASSERT_TRUE(write_text(p, "first version, rather long"));
    ASSERT_TRUE(write_text(p, "second"));
    EXPECT_EQ(read_all(p), "second");
    EXPECT_FALSE(fs::exists(p + ".tmp"));
}

TEST(WriteFileAtomic, FailureKeepsOldFileAndLeavesNoTemporary) {
    TempFolder t;

    // The move fails: a non-empty folder stands where the file should go.
    std::string blocked = t.sub("blocked");
    // A folder with something in it cannot be replaced by a rename, so the write gets as far as
    // the last step and fails there.
    ASSERT_TRUE(make_dirs((blocked + "/inside").c_str()));
    EXPECT_FALSE(write_text(blocked, "new"));
    EXPECT_TRUE(is_dir((blocked + "/inside").c_str()));
    EXPECT_FALSE(fs::exists(blocked + ".tmp"));

    // The temporary file cannot be created: the folder does not exist.
    EXPECT_FALSE(write_text(t.sub("no/such/folder/f"), "new"));

    // The write itself fails part-way (the disk "fills up" at 64 bytes).
    std::string p = t.sub("state.fest");
    ASSERT_TRUE(write_text(p, "old contents"));
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignoring
    // it first turns the overrun into an ordinary write error.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; with the hard limit untouched, an unprivileged process may
    // raise it again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string big(4096, 'x');
    bool wrote = write_text(p, big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    // Checked only after limit and handler are restored, since both apply to the whole process,
    // including a test report written to a file.
    EXPECT_FALSE(wrote);
    EXPECT_EQ(read_all(p), "old contents");
    EXPECT_FALSE(fs::exists(p + ".tmp"));
}

TEST(ListDir, FoldersFirstThenNamesIgnoringCase) {
    TempFolder t;
    ASSERT_TRUE(make_dirs(t.sub("b").c_str()));
    ASSERT_TRUE(make_dirs(t.sub("A").c_str()));
    ASSERT_TRUE(write_text(t.sub("z.zip"), "z"));
    ASSERT_TRUE(write_text(t.sub("Y.zip"), "y"));
    ASSERT_TRUE(write_text(t.sub(".hidden"), "h"));
    ASSERT_TRUE(make_dirs(t.sub(".cache").c_str()));

    // The folder is listed with and without a final slash, and both must give the same result.
    for (const std::string& base : {t.path(), t.path() + "/"}) {
        DirEntry* e = nullptr;
        int n = list_dir(base.c_str(), &e);
        // Six entries were made; the two whose names begin with a dot are left out, the file as
        // well as the folder.
        ASSERT_EQ(n, 4) << base;
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i)
            names.push_back(std::string(e[i].name) + (e[i].is_dir ? "/" : ""));
        std::free(e);
        EXPECT_EQ(names, (std::vector<std::string>{"A/", "b/", "Y.zip", "z.zip"}));
    }

    DirEntry* e = nullptr;
    // A folder that cannot be read gives -1, which keeps it apart from an empty one.
    EXPECT_EQ(list_dir(t.sub("missing").c_str(), &e), -1);
    EXPECT_EQ(list_drives(&e), 0); // no drive letters here
}

TEST(NonAsciiNames, WorkInEveryOperation) {
    TempFolder t;
    std::string folder = t.sub("Spielstände/日本語");
    ASSERT_TRUE(make_dirs(folder.c_str()));
    EXPECT_TRUE(is_dir(folder.c_str()));
    // The names are UTF-8, where the bytes of a multi-byte character are all 0x80 or above, so a
    // bytewise search for a slash cannot stop inside one.
    std::string file = folder + "/Ångström ✈.zip";
    ASSERT_TRUE(write_text(file, "données"));
    EXPECT_TRUE(is_file(file.c_str()));
    EXPECT_EQ(read_all(file), "données");
    FILE* f = open_file(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    char parent[kPathBytes];
    parent_of(file.c_str(), parent, sizeof parent);
    EXPECT_EQ(std::string(parent), folder);
    EXPECT_STREQ(file_name_of(file.c_str()), "Ångström ✈.zip");

    DirEntry* e = nullptr;
    ASSERT_EQ(list_dir(folder.c_str(), &e), 1);
    EXPECT_STREQ(e[0].name, "Ångström ✈.zip");
    std::free(e);
    EXPECT_TRUE(remove_file(file.c_str()));
    EXPECT_FALSE(is_file(file.c_str()));
}

TEST(HomeFolder, UsesUserProfileFirst) {
    const char* saved = std::getenv("USERPROFILE");
    // The value is copied because setenv may invalidate the pointer from getenv. After that, saved
    // only tells whether the variable existed.
    std::string keep = saved ? saved : "";
    ::setenv("USERPROFILE", "/home/profile", 1);
    char out[kPathBytes];
    ASSERT_TRUE(home_folder(out, sizeof out));
    EXPECT_STREQ(out, "/home/profile");
    // The path needs 13 characters and a terminator, so four bytes must be reported as too few.
    char tiny[4];
    EXPECT_FALSE(home_folder(tiny, sizeof tiny));
    // An unset variable is removed again and not set to empty text, which later code could tell
    // apart.
    if (saved)
        ::setenv("USERPROFILE", keep.c_str(), 1);
    else
        ::unsetenv("USERPROFILE");
}

} // namespace
