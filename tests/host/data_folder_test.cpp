// The data folder: the title-to-folder-name rule and portable mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/data_folder.h"

namespace {

std::string folder_name(const std::string& title) {
    char out[256];
    app_folder_name(title.c_str(), out, sizeof out);
    return out;
}

TEST(AppFolderName, Rule) {
    struct Row {
        const char* title;
        const char* want;
    } rows[] = {
        {"Ashen Wings", "Ashen Wings"},
        {"A: B", "A - B"},
        {"A : B", "A - B"},
        {"A:B", "A -B"},
        {":x", " -x"},
        {"a<b>c\"d/e\\f|g?h*i", "a_b_c_d_e_f_g_h_i"},
        {"Ünïcode ✈", "Ünïcode ✈"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(folder_name(r.title), r.want) << r.title;

    // Conversion stops once the name holds 125 bytes.
    EXPECT_EQ(folder_name(std::string(200, 'x')), std::string(125, 'x'));
    EXPECT_EQ(folder_name(std::string(124, 'x') + ":yz"), std::string(124, 'x') + " -");
}

class PortableMode : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/aw_portable_XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        folder_ = std::string(templ) + "/";
        const char* a = std::getenv("APPIMAGE");
        had_appimage_ = a != nullptr;
        if (a)
            saved_appimage_ = a;
        ::unsetenv("APPIMAGE");
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        if (had_appimage_)
            ::setenv("APPIMAGE", saved_appimage_.c_str(), 1);
        else
            ::unsetenv("APPIMAGE");
    }
    std::string folder_;
    bool had_appimage_ = false;
    std::string saved_appimage_;
};

TEST_F(PortableMode, MarkerFlagAndAppImage) {
    EXPECT_FALSE(portable_mode(folder_.c_str(), false));
    EXPECT_TRUE(portable_mode(folder_.c_str(), true));
    EXPECT_FALSE(portable_mode("", true)); // the executable's folder is unknown

    std::ofstream(folder_ + "portable.txt") << "";
    EXPECT_TRUE(portable_mode(folder_.c_str(), false));

    char out[2048];
    choose_data_folder(folder_.c_str(), false, "Ashen Wings", out, sizeof out);
    EXPECT_EQ(std::string(out), folder_);

    ::setenv("APPIMAGE", "", 1); // presence counts, not the value
    EXPECT_FALSE(portable_mode(folder_.c_str(), false));
    EXPECT_FALSE(portable_mode(folder_.c_str(), true));
}

TEST_F(PortableMode, MarkerMustBeAFile) {
    std::filesystem::create_directory(folder_ + "portable.txt");
    EXPECT_FALSE(portable_mode(folder_.c_str(), false));
}

TEST_F(PortableMode, CreatesSubFolders) {
    std::string data = folder_ + "deep/data/";
    create_data_folders(data.c_str(), false);
    for (const char* sub : {"states", "screenshots", "movies"})
        EXPECT_TRUE(std::filesystem::is_directory(data + sub)) << sub;
    EXPECT_FALSE(std::filesystem::exists(data + "nvram"));
    create_data_folders(data.c_str(), true);
    EXPECT_TRUE(std::filesystem::is_directory(data + "nvram"));
}

} // namespace
