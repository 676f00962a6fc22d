// The real program started headless (dummy video and audio drivers, a private XDG_DATA_HOME
// and HOME): the data folder, its sub-folders, the log, the settings written on a SIGTERM quit,
// the usage text and the SDL start-up failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kStale[] = "line of an earlier run";

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Removes the "[HH:MM:SS] " stamps so that lines can be compared.
std::vector<std::string> log_messages(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 11 && line[0] == '[' && line[9] == ']')
            lines.push_back(line.substr(11));
        else
            lines.push_back("<unstamped> " + line);
    }
    return lines;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/aw_e2e_XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        root_ = templ;
        fs::create_directories(root_ / "xdg");
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "cwd");
        data_ = root_ / "xdg" / "Fernhollow" / "Ashen Wings";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Starts the program with args; stdout goes to a file.
    pid_t start(const std::vector<std::string>& args, const char* video = "dummy") {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            for (const char* drop : {"XDG_DATA_HOME=", "HOME=", "USERPROFILE=", "APPIMAGE=",
                                     "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "FE_PROFILE="})
                if (v.rfind(drop, 0) == 0)
                    v.clear();
            if (!v.empty())
                env.push_back(v);
        }
        env.push_back("XDG_DATA_HOME=" + (root_ / "xdg").string());
        env.push_back("HOME=" + (root_ / "home").string());
        env.push_back(std::string("SDL_VIDEODRIVER=") + video);
        env.push_back("SDL_AUDIODRIVER=dummy");
        std::vector<char*> envp;
        for (std::string& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);

        std::vector<std::string> argv_s = {AW_EXE_PATH};
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_s)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string out = (root_ / "stdout.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::string err = (root_ / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::string cwd = (root_ / "cwd").string();
        // The program must not find an archive relative to the test's own folder.
        std::string here = fs::current_path().string();
        fs::current_path(cwd);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, AW_EXE_PATH, &actions, nullptr, argv.data(), envp.data());
        fs::current_path(here);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        return rc == 0 ? pid : -1;
    }

    // Waits for the exit; -1 when it does not end in time (the process is then killed).
    int wait_exit(pid_t pid, std::chrono::seconds limit = 20s) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(20ms);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }

    // Waits until the log holds needle and no longer holds the previous run's marker.
    bool wait_for_log(const std::string& needle, std::chrono::seconds limit = 20s) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            std::string log = read_text(data_ / "frontend.log");
            if (log.find(needle) != std::string::npos && log.find(kStale) == std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    int run_until_term(const std::vector<std::string>& args = {}) {
        pid_t pid = start(args);
        if (pid < 0)
            return -1;
        bool up = wait_for_log("renderer: ");
        ::kill(pid, SIGTERM);
        int status = wait_exit(pid);
        EXPECT_TRUE(up) << read_text(data_ / "frontend.log");
        EXPECT_EQ(status, 0) << read_text(root_ / "stderr.txt");
        return status;
    }

    fs::path root_;
    fs::path data_;
};

TEST_F(Program, HeadlessRunEndsCleanlyOnSigterm) {
    ASSERT_EQ(run_until_term(), 0);

    EXPECT_TRUE(fs::is_directory(data_));
    for (const char* sub : {"states", "screenshots", "movies", "nvram"})
        EXPECT_TRUE(fs::is_directory(data_ / sub)) << sub;

    std::vector<std::string> log = log_messages(read_text(data_ / "frontend.log"));
    ASSERT_GE(log.size(), 12u);
    EXPECT_EQ(log[0], "Ashen Wings starting; data folder " + data_.string() + "/");
    EXPECT_EQ(log[1], "profile: none found for 'ashnwing' (using adapter defaults)");
    const char* features[] = {
        "feature save_states    requested=- supported=yes -> on",
        "feature rewind         requested=- supported=yes -> on",
        "feature nvram          requested=- supported=yes -> on",
        "feature input_movies   requested=- supported=yes -> on",
        "feature gadgets        requested=- supported=yes -> on",
        "feature input_display  requested=- supported=yes -> on",
        "feature screenshots    requested=- supported=yes -> on",
        "feature widescreen     requested=- supported=no -> n/a",
    };
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(log[2 + i], features[i]);
    EXPECT_EQ(log[10].rfind("renderer: ", 0), 0u) << log[10];
    EXPECT_EQ(log.back(), "exit: 0 frames, 0 audio underruns, 0 drops");

    std::string settings = read_text(data_ / "settings.ini");
    EXPECT_EQ(settings.rfind("# Settings written by the frontend.", 0), 0u);
    EXPECT_NE(settings.find("\n[display]\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(data_ / "settings.ini.tmp"));

    // A second run empties the log first.
    std::ofstream(data_ / "frontend.log", std::ios::app) << kStale << "\n";
    ASSERT_EQ(run_until_term(), 0);
    std::string second = read_text(data_ / "frontend.log");
    EXPECT_EQ(second.find("starting"), second.rfind("starting"));
    EXPECT_EQ(second.find(kStale), std::string::npos);
}

TEST_F(Program, ProfileSettingsAndRomSearchMeetAtStartUp) {
    fs::create_directories(data_ / "profiles");
    std::ofstream(data_ / "profiles" / "ashnwing.json")
        << "{\"features\": {\"rewind\": false, \"widescreen\": true}}\n";
    std::ofstream(data_ / "settings.ini") << "[ui]\nrewind = 1\nmy_own = kept\n";
    std::ofstream(data_ / "ashnwing.zip") << "not a real archive";

    ASSERT_EQ(run_until_term({"--rom", (root_ / "missing.zip").string(), "--rotate", "5"}), 0);

    std::string log = read_text(data_ / "frontend.log");
    std::string archive = (data_ / "ashnwing.zip").string();
    EXPECT_NE(log.find("] profile: " + (data_ / "profiles" / "ashnwing.json").string() + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] feature rewind         requested=no supported=yes -> off\n"),
              std::string::npos);
    EXPECT_NE(log.find("] feature widescreen     requested=yes supported=no -> unsupported\n"),
              std::string::npos);
    EXPECT_NE(log.find("] found ROM at " + archive + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] ROM " + archive + " rejected: "), std::string::npos) << log;

    std::string settings = read_text(data_ / "settings.ini");
    EXPECT_NE(settings.find("\n[ui]\nrewind = 0\nmy_own = kept\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("\nrotation = 1\n"), std::string::npos);
    EXPECT_NE(settings.find("\nrom = " + archive + "\n"), std::string::npos);
}

TEST_F(Program, UsageTextEndsAtOnceWithoutTouchingTheDataFolder) {
    pid_t pid = start({"--scale", "2", "--help", "--bogus"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_exit(pid), 0);
    std::string out = read_text(root_ / "stdout.txt");
    EXPECT_EQ(
        out.rfind(std::string(AW_EXE_PATH) + "\n  --rom PATH        ROM archive (ashnwing.zip)\n",
                  0),
        0u)
        << out;
    EXPECT_FALSE(fs::exists(root_ / "xdg" / "Fernhollow"));
}

TEST_F(Program, SdlStartFailureGivesStatusOne) {
    pid_t pid = start({}, "no-such-video-driver");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_exit(pid), 1);
    EXPECT_FALSE(fs::exists(root_ / "xdg" / "Fernhollow"));
}

} // namespace
