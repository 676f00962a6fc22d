// Host state set-up.
#include "host/host_state.h"

#include <cstring>

// Zeroes the record first, then restores defaults that are not zero, such as fullscreen = -1.
void host_state_init(HostState& hs, const GameAdapter& adapter) {
    std::memset(static_cast<void*>(&hs), 0, sizeof hs);
    hs.adapter = adapter;
    hs.options = LaunchOptions{};
    hs.store = SettingsStore{};
    profile_clear(hs.profile);
}
