// A plain main loop: handles the quit request, presents an empty picture each pass (feeding the
// timing log) and stops at the command line's frame limit. It idles at the menu pace, as
// nothing runs the game yet.
#include "host/main_loop.h"

#include <SDL.h>

#include "host/host_state.h"
#include "host/timing_log.h"

namespace {

constexpr Uint32 kIdleDelayMs = 8;

void handle_event(HostState& hs, const SDL_Event& e) {
    if (e.type == SDL_QUIT)
        hs.quit_requested = true;
    else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)
        hs.quit_requested = true;
}

void present(HostState& hs) {
    SDL_SetRenderDrawColor(hs.renderer, 0, 0, 0, 255);
    SDL_RenderClear(hs.renderer);
    SDL_RenderPresent(hs.renderer);
}

} // namespace

int run_main_loop(HostState& hs) {
    while (!hs.quit_requested) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            handle_event(hs, e);
        uint64_t present_start = SDL_GetPerformanceCounter();
        present(hs);
        timing_log_pass(hs.timing, present_start, SDL_GetPerformanceCounter(), hs.perf_frequency,
                        hs.smoothed_frame_ms, hs.game_fps);
        SDL_Delay(kIdleDelayMs);
        int limit = hs.options.frame_limit;
        if (limit > 0 && hs.frame_counter >= static_cast<uint64_t>(limit))
            hs.quit_requested = true;
    }
    return 0;
}
