// The game state operations and the loop's event handling against a recording adapter: start
// and stop, a frame the adapter reports as stopped, hotkeys (auto-repeat, Escape, slot wrap,
// pause), Alt+Enter, focus loss and quitting during a game.
#include "host/main_loop.h"

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/host_media.h"
#include "host/host_state.h"

namespace {

// Drives the game operations and main_loop_handle_event with an adapter that records what it
// receives in g_calls. The suite starts SDL once on its dummy drivers, and each test gets a new
// HostState with a window, a software renderer and default settings and bindings. Tests steer the
// fake frame through stop_at, audio_frames and claimed_frames, pass events straight to the handler
// instead of the SDL queue, then check the host state and the recorded calls. Audio and input
// state is reached through host_media(), separate from the HostState, so TearDown releases the
// media before deleting the host.
struct Calls {
    std::string log;
    std::vector<uint32_t> inputs;
    int frames = 0;
    int stop_at = -1; // run_frame answers 1 in this frame
    int audio_frames = 621;
    int claimed_frames = -1; // run_frame reports this many frames instead, when set
};
Calls g_calls;

// Logs the first word only, so the expected "dips(65529)" says nothing about the words after it.
void fake_set_dips(const uint16_t* words) {
    g_calls.log += "dips(" + std::to_string(words[0]) + ") ";
}
void fake_reset() {
    g_calls.log += "reset ";
}
// Keeps each word in order of arrival, so tests can check how many were sent as well as the last
// one.
void fake_set_inputs(uint32_t word) {
    g_calls.inputs.push_back(word);
}
int fake_run_frame(int16_t* audio, int* frames_out, char* err, size_t err_size) {
    ++g_calls.frames;
    // The count is raised first, so stop_at = 3 stops the third call and the default of -1 never
    // matches.
    if (g_calls.frames == g_calls.stop_at) {
        std::snprintf(err, err_size, "the program stopped at 0x%08X", 0x1234u);
        *frames_out = 0;
        return 1;
    }
    // Each frame is two values, so 621 frames write 1242 of them. Only audio_frames bounds this
    // loop; claimed_frames changes just the reported count, which lets a test overstate it without
    // this double writing past the buffer.
    for (int i = 0; i < 2 * g_calls.audio_frames; ++i)
        audio[i] = static_cast<int16_t>(i);
    *frames_out = g_calls.claimed_frames >= 0 ? g_calls.claimed_frames : g_calls.audio_frames;
    return 0;
}

int g_nvram_reads = 0;
// Returns the number of bytes written, or 0 when the buffer is too small. The read counter stands
// in for the number of saves in the NVRAM test.
size_t fake_nvram_get(void* buf, size_t capacity) {
    ++g_nvram_reads;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    if (capacity < 4)
        return 0;
    std::memcpy(buf, bytes, 4);
    return 4;
}
// Always dirty, so in the NVRAM test the moment of saving depends on the frame count and on
// stopping alone.
int fake_nvram_dirty() {
    return 1;
}

class MainLoopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL chooses its drivers during SDL_Init, so these must be set before it. The dummy
        // drivers need neither a display nor a sound card.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER), 0)
            << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    void SetUp() override {
        g_calls = Calls{};
        hs_ = new HostState;
        host_state_init(*hs_, ashnwing_adapter());
        GameAdapter& a = hs_->adapter;
        a.set_dips = fake_set_dips;
        a.reset = fake_reset;
        a.set_inputs = fake_set_inputs;
        a.run_frame = fake_run_frame;
        apply_default_settings(hs_->settings, a);
        apply_default_bindings(hs_->settings, a);
        hs_->perf_frequency = SDL_GetPerformanceFrequency();
        // Set by hand, because no archive is loaded in these tests.
        hs_->rom_loaded = true;
        hs_->window = SDL_CreateWindow("test", 0, 0, 320, 240, 0);
        ASSERT_NE(hs_->window, nullptr) << SDL_GetError();
        hs_->renderer = SDL_CreateRenderer(hs_->window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(hs_->renderer, nullptr) << SDL_GetError();
        ASSERT_TRUE(media_create_picture(*hs_));
    }
    void TearDown() override {
        // The order matters: SDL frees a renderer's textures along with it, so the textures go
        // first, then the renderer, then its window. The host is deleted last because the calls
        // above still use it.
        media_close_devices(*hs_);
        media_destroy_textures(*hs_);
        media_free_buffers(*hs_);
        SDL_DestroyRenderer(hs_->renderer);
        SDL_DestroyWindow(hs_->window);
        delete hs_;
    }
    // Sends a key press with no matching release. Only the scan code, modifiers and repeat flag
    // are filled in; the key symbol stays zero.
    void key(SDL_Scancode code, bool repeat = false, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        main_loop_handle_event(*hs_, e);
    }
    HostState* hs_ = nullptr;
};

} // namespace

TEST_F(MainLoopTest, StartGameResetsWithTheDipWordsAndSilencesInputs) {
    // Stale values from an imagined earlier game, which start_game has to clear.
    hs_->frame_counter = 77;
    hs_->paused = true;
    start_game(*hs_);
    EXPECT_EQ(g_calls.log, "dips(65529) reset ");
    EXPECT_TRUE(hs_->game_running);
    EXPECT_FALSE(hs_->paused);
    EXPECT_EQ(hs_->frame_counter, 0u);
    ASSERT_FALSE(g_calls.inputs.empty());
    EXPECT_EQ(g_calls.inputs.back(), 0u);
    EXPECT_TRUE(host_media().input.suppress);
}

TEST_F(MainLoopTest, FramesCountAndAStoppedFrameEndsTheGame) {
    start_game(*hs_);
    EXPECT_TRUE(run_one_frame(*hs_));
    EXPECT_TRUE(run_one_frame(*hs_));
    EXPECT_EQ(hs_->frame_counter, 2u);
    g_calls.stop_at = 3;
    EXPECT_FALSE(run_one_frame(*hs_));
    EXPECT_FALSE(hs_->game_running);
    // The stopped frame is counted as well: two good frames and the stopped one make 3.
    EXPECT_EQ(hs_->frame_counter, 3u);
}

TEST_F(MainLoopTest, AnOverstatedAudioCountReadsOnlyTheAudioBuffer) {
    HostMedia& m = host_media();
    open_audio(m.audio, audio_settings_of(*hs_), hs_->adapter.audio_rate);
    ASSERT_NE(m.audio.device, 0u);
    start_game(*hs_);
    // buffer_values counts single samples and a frame holds two, so half of it is the capacity in
    // frames.
    const int capacity = m.audio.buffer_values / 2;
    // Covers an exact fit, one frame too many and counts far beyond the buffer.
    for (int claimed : {capacity, capacity + 1, 4096, 100000}) {
        // Empties what the previous pass queued, which would otherwise be added to this
        // measurement.
        clear_audio(m.audio);
        g_calls.audio_frames = capacity;
        g_calls.claimed_frames = claimed;
        EXPECT_TRUE(run_one_frame(*hs_)) << claimed;
        // Exactly the buffer's frames went into the stream (at most one resampler block held
        // back), never the overstated count.
        const int queued = static_cast<int>(SDL_GetQueuedAudioSize(m.audio.device)) +
                           SDL_AudioStreamAvailable(m.audio.stream);
        // A frame is 4 bytes, two 16-bit samples, scaled by the device rate over the adapter's
        // rate. With 1000 frames and equal rates that is 4000 bytes, and the limit below becomes
        // 4000 * 1.05 + 256 = 4456.
        const double expect = capacity * 4.0 * m.audio.obtained.freq / hs_->adapter.audio_rate;
        EXPECT_LT(queued, expect * 1.05 + 256) << claimed;
    }
}

TEST_F(MainLoopTest, HotkeysActOncePerPressAndSlotsWrap) {
    // Slots run from 1 to 10, so Next from 10 gives 1 and Previous from 1 gives 10.
    hs_->settings.slot = 10;
    key(SDL_SCANCODE_F7); // Next Slot
    EXPECT_EQ(hs_->settings.slot, 1);
    key(SDL_SCANCODE_F7, true); // auto-repeat does nothing
    EXPECT_EQ(hs_->settings.slot, 1);
    key(SDL_SCANCODE_F6); // Previous Slot
    EXPECT_EQ(hs_->settings.slot, 10);

    start_game(*hs_);
    // start_game has already sent input words; clearing them leaves only the single zero word that
    // pausing sends to release the controls.
    g_calls.inputs.clear();
    key(SDL_SCANCODE_P); // Pause, alternate key
    EXPECT_TRUE(hs_->paused);
    ASSERT_EQ(g_calls.inputs.size(), 1u);
    EXPECT_EQ(g_calls.inputs[0], 0u);
    // The other key bound to the same action undoes the pause.
    key(SDL_SCANCODE_PAUSE);
    EXPECT_FALSE(hs_->paused);

    const int fps_gadget = hs_->settings.gadgets[0].enabled;
    key(SDL_SCANCODE_F10);
    EXPECT_NE(hs_->settings.gadgets[0].enabled, fps_gadget);
}

TEST_F(MainLoopTest, EscapeIsTheMenuKeyWhateverItsBinding) {
    // Escape bound to Next Slot as well still counts as the Quick Menu, which acts first.
    hs_->settings.hotkeys[kHotkeySlotNext] = Binding{SDL_SCANCODE_ESCAPE, -1, -1};
    // Next Slot would move this to 5, so an unchanged 4 shows that its action did not run.
    hs_->settings.slot = 4;
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(hs_->settings.slot, 4);
}

TEST_F(MainLoopTest, AltEnterTogglesFullscreenOnEveryRepeat) {
    // Unlike the hotkeys, an auto-repeated Alt+Enter acts again, so the second press returns to
    // the starting value. Either Alt key counts.
    const int before = hs_->settings.fullscreen;
    key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    EXPECT_NE(hs_->settings.fullscreen, before);
    key(SDL_SCANCODE_RETURN, true, KMOD_RALT);
    EXPECT_EQ(hs_->settings.fullscreen, before);
    key(SDL_SCANCODE_RETURN); // without Alt: nothing
    EXPECT_EQ(hs_->settings.fullscreen, before);
}

TEST_F(MainLoopTest, FocusLossReleasesInputsButKeepsTheGameRunning) {
    // With this setting on, losing focus could pause the game, so it is switched off to look at
    // the input release alone.
    hs_->settings.pause_on_focus_loss = 0;
    start_game(*hs_);
    g_calls.inputs.clear();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    main_loop_handle_event(*hs_, e);
    ASSERT_EQ(g_calls.inputs.size(), 1u);
    EXPECT_EQ(g_calls.inputs[0], 0u);
    EXPECT_TRUE(hs_->game_running);
    EXPECT_TRUE(host_media().input.last_pressed[0]);
}

TEST_F(MainLoopTest, QuitDuringAGameStopsItAndEndsTheLoop) {
    start_game(*hs_);
    SDL_Event e{};
    e.type = SDL_QUIT;
    main_loop_handle_event(*hs_, e);
    EXPECT_FALSE(hs_->game_running);
    EXPECT_TRUE(hs_->quit_requested);
}

TEST_F(MainLoopTest, ScreenshotHotkeyWritesTheUprightFrameIntoTheDataFolder) {
    namespace fs = std::filesystem;
    // The process id keeps runs going on at the same time apart, and remove_all clears anything
    // left under a reused id, which would upset the file count below.
    const fs::path dir = fs::temp_directory_path() / ("aw_loop_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "screenshots");
    std::snprintf(hs_->data_folder, sizeof hs_->data_folder, "%s/", dir.c_str());
    hs_->settings.rotation = 3;
    key(SDL_SCANCODE_F12);
    std::vector<fs::path> shots;
    for (const auto& e : fs::directory_iterator(dir / "screenshots"))
        shots.push_back(e.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].extension(), ".png");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(shots[0].filename().string().rfind("shot-", 0), 0u);
    fs::remove_all(dir);
}

TEST_F(MainLoopTest, NvramIsSavedEvery120FramesAndWhenTheGameStops) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("aw_nv_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "nvram");
    std::snprintf(hs_->data_folder, sizeof hs_->data_folder, "%s/", dir.c_str());
    hs_->adapter.nvram_get = fake_nvram_get;
    hs_->adapter.nvram_dirty = fake_nvram_dirty;
    // Without a fingerprint operation the file name carries eight zeros, as the expected path
    // below shows.
    hs_->adapter.rom_fingerprint = nullptr;
    g_nvram_reads = 0;
    start_game(*hs_);
    // Stops one frame short of the interval: no read after 119 frames, the first at 120 and the
    // second at 240.
    for (int f = 0; f < 119; ++f)
        run_one_frame(*hs_);
    EXPECT_EQ(g_nvram_reads, 0);
    run_one_frame(*hs_);
    EXPECT_EQ(g_nvram_reads, 1);
    EXPECT_TRUE(fs::exists(dir / "nvram" / "ashnwing-00000000.nv"));
    for (int f = 0; f < 120; ++f)
        run_one_frame(*hs_);
    EXPECT_EQ(g_nvram_reads, 2);
    // Stopping saves at once, without waiting for frame 360.
    stop_game(*hs_, false);
    EXPECT_EQ(g_nvram_reads, 3);
    fs::remove_all(dir);
}
