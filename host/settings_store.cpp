// The settings store and the INI-style reader and writer around it.
#include "host/settings_store.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

namespace {

const char kHeader[] =
    "# Settings written by the frontend. Safe to edit while the game is closed.\n";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Copies [begin, end) into out, cut to size - 1 bytes.
void copy_span(char* out, size_t size, const char* begin, const char* end) {
    size_t n = static_cast<size_t>(end - begin);
    if (n >= size)
        n = size - 1;
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

// Trims spaces and tabs at the start, and spaces, tabs, CR and LF at the end, in place.
char* trim(char* s) {
    while (is_blank(*s))
        ++s;
    size_t n = std::strlen(s);
    while (n > 0 && (is_blank(s[n - 1]) || s[n - 1] == '\r' || s[n - 1] == '\n'))
        s[--n] = '\0';
    return s;
}

bool store_append(SettingsStore& store, const char* section, const char* key, const char* value) {
    if (store.count == store.capacity) {
        int grown = store.capacity ? store.capacity * 2 : 64;
        void* p = std::realloc(store.entries, sizeof(SettingsEntry) * static_cast<size_t>(grown));
        if (!p)
            return false;
        store.entries = static_cast<SettingsEntry*>(p);
        store.capacity = grown;
    }
    SettingsEntry& e = store.entries[store.count++];
    copy_text(e.section, sizeof e.section, section);
    copy_text(e.key, sizeof e.key, key);
    copy_text(e.value, sizeof e.value, value);
    return true;
}

// Trims [*begin, *end) like trim: spaces and tabs at the start, and spaces, tabs, CR and LF at
// the end.
void trim_span(const char*& begin, const char*& end) {
    while (begin < end && is_blank(*begin))
        ++begin;
    while (end > begin && (is_blank(end[-1]) || end[-1] == '\r' || end[-1] == '\n'))
        --end;
}

// One line of the file, [begin, end) without its line feed. The line is read where it lies, so
// a line of any length gives its key and value; only they are cut to their sizes.
void parse_line(SettingsStore& store, const char* begin, const char* end, char* section) {
    trim_span(begin, end);
    if (begin == end || *begin == '#' || *begin == ';')
        return;
    size_t length = static_cast<size_t>(end - begin);
    if (*begin == '[') {
        const char* close = static_cast<const char*>(std::memchr(begin, ']', length));
        if (close)
            copy_span(section, kSectionBytes, begin + 1, close);
        return;
    }
    const char* eq = static_cast<const char*>(std::memchr(begin, '=', length));
    if (!eq)
        return;
    char key[kKeyBytes];
    copy_span(key, sizeof key, begin, eq);
    const char* value_begin = eq + 1;
    const char* value_end = end;
    trim_span(value_begin, value_end);
    char value[kValueBytes];
    copy_span(value, sizeof value, value_begin, value_end);
    // Every line becomes its own entry, so a repeated key is written back as it was read; the
    // first of them is the one read and updated.
    store_append(store, section, trim(key), value);
}

// Appends text to a growing buffer; false when memory runs out.
struct OutBuf {
    char* data;
    size_t used;
    size_t capacity;
};

bool append(OutBuf& out, const char* text) {
    size_t n = std::strlen(text);
    if (out.used + n + 1 > out.capacity) {
        size_t grown = out.capacity * 2;
        while (out.used + n + 1 > grown)
            grown *= 2;
        char* p = static_cast<char*>(std::realloc(out.data, grown));
        if (!p)
            return false;
        out.data = p;
        out.capacity = grown;
    }
    std::memcpy(out.data + out.used, text, n + 1);
    out.used += n;
    return true;
}

} // namespace

void settings_parse(SettingsStore& store, const char* text, size_t length) {
    char section[kSectionBytes] = "";
    const char* end = text + length;
    const char* p = text;
    // Editors that save UTF-8 with a byte-order mark put it before the first line; it would
    // otherwise hide that line's section header.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < end) {
        const char* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* line_end = nl ? nl : end;
        parse_line(store, p, line_end, section);
        p = nl ? nl + 1 : end;
    }
}

bool settings_load(SettingsStore& store, const char* path) {
    char* data = nullptr;
    size_t size = 0;
    if (!read_file(path, &data, &size))
        return false;
    settings_parse(store, data, size);
    std::free(data);
    return true;
}

const char* settings_get(const SettingsStore& store, const char* section, const char* key) {
    for (int i = 0; i < store.count; ++i) {
        const SettingsEntry& e = store.entries[i];
        if (std::strcmp(e.section, section) == 0 && std::strcmp(e.key, key) == 0)
            return e.value;
    }
    return nullptr;
}

int settings_get_int(const SettingsStore& store, const char* section, const char* key,
                     int fallback) {
    const char* v = settings_get(store, section, key);
    if (!v || v[0] == '\0')
        return fallback;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v, &end, 0);
    if (end == v)
        return fallback;
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

bool settings_set(SettingsStore& store, const char* section, const char* key, const char* value) {
    char s[kSectionBytes];
    char k[kKeyBytes];
    copy_text(s, sizeof s, section);
    copy_text(k, sizeof k, key);
    for (int i = 0; i < store.count; ++i) {
        SettingsEntry& e = store.entries[i];
        if (std::strcmp(e.section, s) == 0 && std::strcmp(e.key, k) == 0) {
            copy_text(e.value, sizeof e.value, value);
            return true;
        }
    }
    return store_append(store, s, k, value);
}

bool settings_set_int(SettingsStore& store, const char* section, const char* key, int value) {
    char text[16];
    format_text(text, sizeof text, "%d", value);
    return settings_set(store, section, key, text);
}

char* settings_format(const SettingsStore& store, size_t* length) {
    OutBuf out{nullptr, 0, static_cast<size_t>(store.count) * 160 + 4096};
    out.data = static_cast<char*>(std::malloc(out.capacity));
    if (!out.data)
        return nullptr;
    out.data[0] = '\0';
    bool ok = append(out, kHeader);
    for (int i = 0; ok && i < store.count; ++i) {
        const char* section = store.entries[i].section;
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j)
            seen = std::strcmp(store.entries[j].section, section) == 0;
        if (seen)
            continue;
        ok = append(out, "\n[") && append(out, section) && append(out, "]\n");
        for (int j = i; ok && j < store.count; ++j) {
            const SettingsEntry& e = store.entries[j];
            if (std::strcmp(e.section, section) != 0)
                continue;
            ok = append(out, e.key) && append(out, " = ") && append(out, e.value) &&
                 append(out, "\n");
        }
    }
    if (!ok) {
        std::free(out.data);
        return nullptr;
    }
    *length = out.used;
    return out.data;
}

bool settings_write(const SettingsStore& store, const char* path) {
    size_t length = 0;
    char* text = settings_format(store, &length);
    if (!text)
        return false;
    bool ok = write_file_atomic(path, text, length);
    std::free(text);
    return ok;
}

void settings_free(SettingsStore& store) {
    std::free(store.entries);
    store = SettingsStore{};
}
