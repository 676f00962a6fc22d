// The settings store: the (section, key, value) entries of "settings.ini" in file order, its
// reader and its writer. Entries the program does not know stay in the store and are written
// back in place.
#pragma once

#include <cstddef>

constexpr size_t kSectionBytes = 48;
constexpr size_t kKeyBytes = 64;
constexpr size_t kValueBytes = 2048;

struct SettingsEntry {
    char section[kSectionBytes];
    char key[kKeyBytes];
    char value[kValueBytes];
};

struct SettingsStore {
    SettingsEntry* entries = nullptr; // malloc'd; capacity starts at 64 and doubles
    int count = 0;
    int capacity = 0;
};

// Reads the file into the store. False when it cannot be read; the store is then left empty.
bool settings_load(SettingsStore& store, const char* path);
// Parses settings text into the store (the reading rules of settings_load).
void settings_parse(SettingsStore& store, const char* text, size_t length);

// The value of the first entry with this section and key, or null.
const char* settings_get(const SettingsStore& store, const char* section, const char* key);
// The value read like strtol with base 0 (text after the number ignored); fallback when the key
// is missing, empty or holds no number. Values beyond the int range are pinned to it.
int settings_get_int(const SettingsStore& store, const char* section, const char* key,
                     int fallback);

// Updates the first matching entry or appends one; texts are cut to their sizes. False only
// when the store cannot grow.
bool settings_set(SettingsStore& store, const char* section, const char* key, const char* value);
bool settings_set_int(SettingsStore& store, const char* section, const char* key, int value);

// The file text: the header line, then each section (in the order of its first entry) as an
// empty line, "[section]" and its "key = value" lines. Returns a malloc'd NUL-terminated text
// (length in *length) or null when memory runs out.
char* settings_format(const SettingsStore& store, size_t* length);
// Writes settings_format's text atomically. False when nothing was written.
bool settings_write(const SettingsStore& store, const char* path);

void settings_free(SettingsStore& store);
