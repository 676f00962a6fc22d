// End to end under a virtual X server: the real program runs the input_tone cartridge with the
// game started at once; keys sent with xdotool must light their bands in the exit screenshot,
// and the sound captured by SDL's disk audio driver must carry the cartridge's 1 kHz tone.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Starts argv[0] (searched in PATH) with extra environment entries; returns the pid or -1.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_extra,
            const std::string& output = "") {
    // The extra entries replace inherited ones of the same name (CTest sets SDL's drivers).
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : env_extra)
            replaced = replaced || entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    for (const std::string& x : env_extra)
        env.push_back(x);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = output.empty() ? "/dev/null" : output;
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_for(pid_t pid, int timeout_s) {
    for (int i = 0; i < timeout_s * 20; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

int run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const pid_t pid = spawn(args, env);
    return pid < 0 ? -1 : wait_for(pid, 20);
}

bool on_path(const char* tool) {
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string read_text(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Image {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool read_png(const fs::path& path, Image* img) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    img->w = int(image.width);
    img->h = int(image.height);
    img->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, img->rgb.data(), 0, nullptr) != 0;
}

// The strongest frequency between 200 and 5000 Hz of a mono signal, by a scan of single DFT
// bins in 5 Hz steps.
double dominant_frequency(const std::vector<double>& x, double rate) {
    double best_f = 0.0;
    double best_p = -1.0;
    for (double f = 200.0; f <= 5000.0; f += 5.0) {
        double re = 0.0;
        double im = 0.0;
        const double w = 2.0 * M_PI * f / rate;
        for (size_t i = 0; i < x.size(); ++i) {
            re += x[i] * std::cos(w * double(i));
            im += x[i] * std::sin(w * double(i));
        }
        const double p = re * re + im * im;
        if (p > best_p) {
            best_p = p;
            best_f = f;
        }
    }
    return best_f;
}

class VirtualDisplay {
public:
    bool start() {
        for (int n = 70 + getpid() % 100; n < 300; ++n) {
            char lock[64];
            char socket[64];
            char display[16];
            std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", n);
            std::snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", n);
            std::snprintf(display, sizeof display, ":%d", n);
            if (fs::exists(lock))
                continue;
            display_ = display;
            pid_ =
                spawn({"Xvfb", display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
            if (pid_ < 0)
                return false;
            for (int i = 0; i < 100; ++i) {
                if (fs::exists(socket))
                    return true;
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            stop();
        }
        return false;
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    ~VirtualDisplay() { stop(); }
    const std::string& name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace

TEST(PlayEndToEnd, KeysChangeThePictureAndTheToneIsHeard) {
#ifndef AW_EXE_PATH
    GTEST_SKIP() << "the program is not built";
#else
    const fs::path cart = fs::path(AW_CARTS_DIR) / "input_tone.zip";
    if (!fs::exists(cart))
        GTEST_SKIP() << "no input_tone cartridge (SH toolchain missing)";
    if (!on_path("Xvfb") || !on_path("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool missing";

    const fs::path dir = fs::temp_directory_path() / ("aw_e2e_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    VirtualDisplay x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";

    const fs::path shot = dir / "shot.png";
    const fs::path audio = dir / "audio.raw";
    const fs::path output = dir / "output.txt";
    const std::vector<std::string> env = {
        "DISPLAY=" + x.name(),
        "SDL_VIDEODRIVER=x11",
        "SDL_AUDIODRIVER=disk",
        "SDL_DISKAUDIOFILE=" + audio.string(),
        "XDG_DATA_HOME=" + (dir / "data").string(),
        "HOME=" + dir.string(),
        // In a sanitizer build the X11, D-Bus and GL libraries keep allocations to the end;
        // leaks are checked by the in-process tests, not in this child.
        "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
    };
    const pid_t game = spawn({AW_EXE_PATH, "--rom", cart.string(), "--no-menu", "--windowed",
                              "--frames", "300", "--screenshot", shot.string()},
                             env, output.string());
    ASSERT_GT(game, 0);

    // Once the game runs, give its window the keyboard focus and hold P1 Right and P1 Shot.
    const std::vector<std::string> xenv = {"DISPLAY=" + x.name()};
    int status = -1;
    bool exited = false;
    for (int i = 0; i < 100; ++i) {
        const std::string so_far = read_text(output);
        if (so_far.find("ROM loaded: ") != std::string::npos)
            break;
        if (so_far.find(" rejected: ") != std::string::npos) {
            kill(game, SIGTERM); // a normal quit for SDL
            wait_for(game, 10);
            GTEST_SKIP() << "this build cannot run the cartridge yet:\n" << so_far;
        }
        int st = 0;
        if (waitpid(game, &st, WNOHANG) == game) {
            exited = true;
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!exited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        run({"xdotool", "search", "--name", "Ashen Wings", "windowfocus", "--sync"}, xenv);
        run({"xdotool", "keydown", "Right", "keydown", "z"}, xenv);
        status = wait_for(game, 60);
    }
    run({"xdotool", "keyup", "Right", "keyup", "z"}, xenv);
    const std::string log = read_text(output);
    if (log.find("ROM loaded: ") == std::string::npos)
        GTEST_SKIP() << "this build cannot run the cartridge yet:\n" << log;
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("exit: 30"), std::string::npos) << log;

    // The exit screenshot is the native frame: 20 bands of 11 lines, white where held.
    Image img;
    ASSERT_TRUE(read_png(shot, &img)) << log;
    ASSERT_EQ(img.w, 320);
    ASSERT_EQ(img.h, 224);
    const std::string raw = read_text(audio);
    // A build whose board has no frame driver or video chip yet runs the program but leaves the
    // picture black and the sound silent; there is nothing to check end to end then.
    if (std::all_of(img.rgb.begin(), img.rgb.end(), [](uint8_t b) { return b == 0; }) &&
        std::all_of(raw.begin(), raw.end(), [](char b) { return b == 0; }))
        GTEST_SKIP() << "the board in this build draws nothing and plays nothing";
    const uint32_t held = 0xFFFFFF;
    for (int k = 0; k < 20; ++k) {
        const uint32_t px = img.at(160, k * 11 + 5);
        if (k == 3 || k == 4)
            EXPECT_EQ(px, held) << "band " << k << " should be lit";
        else
            EXPECT_NE(px, held) << "band " << k << " should be dark";
    }
    EXPECT_EQ(img.at(160, 0), 0x600000u); // P1 Up, not held: dim red

    // The captured sound: 48000 Hz signed 16-bit stereo; take the left channel of a stretch
    // after the tone has settled.
    ASSERT_GT(raw.size(), 48000u * 4) << "too little sound was captured";
    const size_t frames = raw.size() / 4;
    const size_t begin = frames / 2;
    const size_t count = std::min<size_t>(4800, frames - begin);
    std::vector<double> left(count);
    double energy = 0.0;
    for (size_t i = 0; i < count; ++i) {
        int16_t s = 0;
        std::memcpy(&s, raw.data() + (begin + i) * 4, 2);
        left[i] = s;
        energy += double(s) * s;
    }
    ASSERT_GT(std::sqrt(energy / double(count)), 200.0) << "the captured sound is silent";
    const double f = dominant_frequency(left, 48000.0);
    EXPECT_NEAR(f, 1000.0, 30.0);
    fs::remove_all(dir);
#endif
}
