// Finding, loading and applying the game profile, and negotiating the host features between
// what the profile asks for and what the adapter offers.
#include "host/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/log.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// The summary stops growing once it holds this many characters.
constexpr size_t kSummaryStop = 360;

// Save states, rewind and input movies all depend on this, so an adapter missing one of the three
// operations offers none of those features.
bool has_state_operations(const GameAdapter& a) {
    return a.save_state && a.check_state && a.load_state;
}

// The first existing regular file among the places a profile may live, or false.
bool find_profile(const char* given_path, const char* data_folder, const char* exe_folder,
                  const char* file_name, const char* game_id, char* out, size_t size) {
    // A given path that is not a file is no error; the search goes on through the usual folders.
    if (given_path && is_file(given_path)) {
        copy_text(out, size, given_path);
        return true;
    }
    char folder[kPathBytes];
    // The data folder comes before the program's folders, so a profile there wins. out also serves
    // to build each candidate, so its contents count only when the result is true.
    if (path_join(folder, sizeof folder, data_folder, "profiles") &&
        path_join(out, size, folder, file_name) && is_file(out))
        return true;
    if (exe_folder && exe_folder[0]) {
        if (path_join(folder, sizeof folder, exe_folder, "profiles") &&
            path_join(out, size, folder, file_name) && is_file(out))
            return true;
        // exe_folder ends with a separator, so the text is joined directly: "/usr/bin/" leads to
        // "/usr/bin/../share/<game id>/profiles".
        if (format_text(folder, sizeof folder, "%s../share/%s/profiles", exe_folder, game_id) &&
            path_join(out, size, folder, file_name) && is_file(out))
            return true;
    }
    return false;
}

} // namespace

bool load_profile_file(const char* path, GameProfile& p) {
    // Cleared first, so nothing from an earlier profile survives a failed read beside the error
    // text.
    profile_clear(p);
    char* text = nullptr;
    size_t length = 0;
    if (!read_file(path, &text, &length)) {
        format_text(p.error, sizeof p.error, "cannot read %s", path);
        return false;
    }
    bool ok = profile_parse(text, length, p);
    // The file's text is freed whether or not the parse succeeded.
    std::free(text);
    // The path is recorded only for an accepted profile.
    if (ok)
        copy_text(p.path, sizeof p.path, path);
    return ok;
}

// Only values the profile really gives replace the adapter's. The title, subtitle and ROM hint are
// taken over as pointers into p, so the profile must outlive the adapter copy and must not be
// cleared or reloaded while those are in use.
void apply_profile_to_adapter(const GameProfile& p, GameAdapter& adapter) {
    if (!p.loaded)
        return;
    if (p.title[0])
        adapter.title = p.title;
    if (p.subtitle[0])
        adapter.subtitle = p.subtitle;
    if (p.rom_hint[0])
        adapter.rom_hint = p.rom_hint;
    if (p.aspect > 0)
        adapter.aspect = p.aspect;
    // The player count is never taken over; a difference is only logged.
    if (p.players > 0 && p.players != adapter.players)
        log_line("profile asks for %d players; the adapter defines %d (adapter wins)", p.players,
                 adapter.players);
    // A negative rotation means "not given". Degrees become quarter turns from 0 to 3: 270 / 90 =
    // 3, and 450 / 90 = 5, which the mask turns into 1.
    if (p.rotation >= 0) {
        if (p.rotation % 90 != 0)
            log_line("profile rotation %d is not a multiple of 90; ignored", p.rotation);
        else
            adapter.rotation = (p.rotation / 90) & 3;
    }
}

bool feature_supported(const GameAdapter& a, int feature) {
    switch (feature) {
    case kFeatureSaveStates:
    case kFeatureRewind:
    case kFeatureInputMovies: return has_state_operations(a);
    // Both directions are needed; reading the NVRAM without being able to put it back does not
    // count as support.
    case kFeatureNvram: return a.nvram_get && a.nvram_put;
    case kFeatureGadgets:
    case kFeatureInputDisplay:
    case kFeatureScreenshots: return true;
    default: return false; // widescreen
    }
}

void negotiate_features(const GameProfile* p, const GameAdapter& adapter, FeatureSet& out) {
    bool loaded = p && p->loaded;
    out.summary[0] = '\0';
    size_t summary_len = 0;
    for (int i = 0; i < kFeatureCount; ++i) {
        bool s = feature_supported(adapter, i);
        // 1 asks for the feature, 0 refuses it and -1 leaves it open, which is also the value used
        // when there is no loaded profile.
        int r = loaded ? p->features[i] : -1;
        const char* requested = r == 1 ? "yes" : r == 0 ? "no" : "-";
        const char* result;
        bool on;
        if (s) {
            // A supported feature is on unless it was refused, so both "yes" and "no wish" turn it
            // on.
            on = r != 0;
            result = on ? "on" : "off";
        } else {
            on = false;
            // Only a feature that was asked for is reported as unsupported; otherwise its absence
            // is just "n/a".
            result = r == 1 ? "unsupported" : "n/a";
        }
        out.on[i] = on;
        log_line("feature %-14s requested=%s supported=%s -> %s", kFeatureNames[i], requested,
                 s ? "yes" : "no", result);
        if (summary_len < kSummaryStop) {
            int n = std::snprintf(out.summary + summary_len, sizeof out.summary - summary_len,
                                  "%s%s: %s", i == 0 ? "" : ",  ", kFeatureNames[i], result);
            if (n > 0)
                summary_len += static_cast<size_t>(n);
            // snprintf returns the length it wanted, which can exceed the room left. Pulling the
            // length back to the terminator's place keeps it within the array.
            if (summary_len >= sizeof out.summary)
                summary_len = sizeof out.summary - 1;
        }
    }
}

void apply_profile(const char* given_path, const char* data_folder, const char* exe_folder,
                   GameAdapter& adapter, GameProfile& profile, FeatureSet& features) {
    // Leaves an empty profile behind if none is found, instead of one from an earlier call.
    profile_clear(profile);
    // Adapters can share a profile file through profile_id; without one the game's own id names
    // the file.
    const char* profile_id = adapter.profile_id ? adapter.profile_id : adapter.id;
    char file_name[256];
    format_text(file_name, sizeof file_name, "%s.json", profile_id);
    char path[kPathBytes];
    if (!find_profile(given_path, data_folder, exe_folder, file_name, adapter.id, path,
                      sizeof path)) {
        log_line("profile: none found for '%s' (using adapter defaults)", profile_id);
    } else if (!load_profile_file(path, profile)) {
        // Logged before the clear, which would wipe the error text.
        log_line("profile %s rejected: %s (using adapter defaults)", path, profile.error);
        profile_clear(profile);
    } else {
        log_line("profile: %s", path);
        // The id is compared with the game's own id, not with the name used for the file. A
        // profile without an id is accepted for any game.
        if (profile.id[0] && std::strcmp(profile.id, adapter.id) != 0) {
            log_line("profile id '%s' does not match game '%s'; ignoring it", profile.id,
                     adapter.id);
            profile_clear(profile);
        }
    }
    // Both steps run even without a usable profile: the adapter then keeps its own values, and
    // each supported feature is turned on.
    apply_profile_to_adapter(profile, adapter);
    negotiate_features(&profile, adapter, features);
}
