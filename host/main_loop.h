// The main loop and the game state operations: each pass handles the events and hotkeys, runs
// the game's frames at its own rate, presents, and sleeps when nothing sets the pace.
#pragma once

#include <SDL.h>

struct HostState;

// Runs passes until quit_requested; returns 0.
int run_main_loop(HostState& hs);

// Handles one SDL event as a pass of the loop does: quit, controllers, focus, dropped files,
// the hotkeys while no menu is open, and Alt+Enter.
void main_loop_handle_event(HostState& hs, const SDL_Event& e);

// Powers on and starts a new game.
void start_game(HostState& hs);
// Leaves the running game (the NVRAM is saved; autosave is for the save-state feature).
void stop_game(HostState& hs, bool autosave);
// One emulated frame: the input word, run_frame, its sound. False when the game stopped.
bool run_one_frame(HostState& hs);
// Releases every game input (and, when until_clear, silences them until all are up), telling
// the adapter when a ROM is loaded.
void release_game_inputs(HostState& hs, bool until_clear);
