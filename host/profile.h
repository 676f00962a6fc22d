// Game profiles: an optional JSON file that replaces some of the descriptor copy's texts, its
// aspect and rotation, and switches host features on or off; the reader, the search, applying a
// profile and the negotiation of the eight host features.
#pragma once

#include <cstddef>

#include "adapter/game_adapter.h"

enum Feature {
    kFeatureSaveStates,
    kFeatureRewind,
    kFeatureNvram,
    kFeatureInputMovies,
    kFeatureGadgets,
    kFeatureInputDisplay,
    kFeatureScreenshots,
    kFeatureWidescreen,
    kFeatureCount
};

// The feature names, in negotiation (and log) order.
extern const char* const kFeatureNames[kFeatureCount];

struct GameProfile {
    bool loaded;
    char path[512];
    char id[32];
    char title[96];
    char subtitle[128];
    char manufacturer[96];
    char year[16];
    char rom_hint[64];
    double aspect;               // 0: not given
    int rotation;                // degrees; -1: not given
    int players;                 // 0: not given
    int integer_scale;           // -1 not given, 0 false, 1 true
    int features[kFeatureCount]; // -1 not given, 0 false, 1 true
    char error[256];
};

// The result of the negotiation: one effective value per feature and the summary text.
struct FeatureSet {
    bool on[kFeatureCount];
    char summary[400];
};

// Zeroes the record and sets the "not given" values.
void profile_clear(GameProfile& p);

// Parses profile text (which must have a NUL after its last byte, as read_file gives) and runs
// the checks. On failure p.error holds "line %d: %s" (syntax) or the check's message.
bool profile_parse(const char* text, size_t length, GameProfile& p);

// Reads and parses a profile file; on success the path is kept in the record. An unreadable
// file clears the record and sets the error "cannot read %s".
bool load_profile_file(const char* path, GameProfile& p);

// Replaces the copy's title, subtitle, rom hint, aspect and rotation from a loaded profile and
// logs what it leaves alone.
void apply_profile_to_adapter(const GameProfile& p, GameAdapter& adapter);

// Whether the adapter can offer the feature at all.
bool feature_supported(const GameAdapter& adapter, int feature);

// Negotiates every feature between the profile (null or not loaded: no profile) and the
// adapter, logging one line per feature, and builds the summary.
void negotiate_features(const GameProfile* p, const GameAdapter& adapter, FeatureSet& out);

// The whole start-up step: finds the profile (given_path first, when it names a file), reads,
// checks and applies it, and negotiates the features. Every failure falls back to the adapter's
// values with one log line.
void apply_profile(const char* given_path, const char* data_folder, const char* exe_folder,
                   GameAdapter& adapter, GameProfile& profile, FeatureSet& features);
