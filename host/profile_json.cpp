// The profile's JSON reader: one pass over the text with a cursor; the first error stops the
// reading and is reported with its line number. Members the profile does not use are skipped,
// with a nesting limit so that hostile input cannot exhaust the stack.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/profile.h"
#include "platform/text.h"

namespace {

// Turns profile text into a GameProfile by recursive descent, with one Reader handed by reference
// from function to function. profile_parse opens the outermost object with read_object, which
// calls back with a key while the cursor stands on its value, and read_member sends that value to
// the right reader or skips it. A callback has to consume its value or record an error, since
// read_object next looks for a comma or a closing brace. Errors travel in the Reader, so callers
// test r.failed before going on.
constexpr int kMaxSkipDepth = 33; // an element at this depth is rejected

// pos never passes length, which lets match_word and read_number subtract the two without
// wrapping. error_pos is a byte offset that becomes a line number only when the parse fails.
struct Reader {
    const char* text;
    size_t length;
    size_t pos;
    bool failed;
    char message[160];
    size_t error_pos;
};

void fail(Reader& r, const char* message) {
    // The first error wins, because a later one would overwrite the position where the trouble
    // began.
    if (r.failed)
        return;
    r.failed = true;
    copy_text(r.message, sizeof r.message, message);
    r.error_pos = r.pos;
}

bool at_end(const Reader& r) {
    return r.pos >= r.length;
}

char peek(const Reader& r) {
    return at_end(r) ? '\0' : r.text[r.pos];
}

void skip_space(Reader& r) {
    while (!at_end(r) && std::isspace(static_cast<unsigned char>(r.text[r.pos])))
        ++r.pos;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a string into out (size bytes, cut to fit; out may be null to drop it).
bool read_string(Reader& r, char* out, size_t size) {
    if (r.failed)
        return false;
    if (peek(r) != '"') {
        fail(r, "expected a string");
        return false;
    }
    ++r.pos;
    size_t len = 0;
    // One byte is kept back for the NUL: with size 4, abcdef is stored as abc. Bytes that don't
    // fit are still consumed, so the cursor ends after the closing quote either way.
    auto put = [&](char c) {
        if (out && len + 1 < size)
            out[len++] = c;
    };
    for (;;) {
        if (at_end(r)) {
            if (out && size)
                out[len] = '\0';
            fail(r, "unterminated string");
            return false;
        }
        char c = r.text[r.pos++];
        if (c == '"')
            break;
        if (c != '\\') {
            put(c);
            continue;
        }
        if (at_end(r))
            continue; // reported as unterminated on the next turn
        char e = r.text[r.pos++];
        switch (e) {
        case 'n': put('\n'); break;
        case 't': put('\t'); break;
        case 'r': put('\r'); break;
        case 'u': {
            unsigned value = 0;
            for (int i = 0; i < 4 && !at_end(r) && hex_value(r.text[r.pos]) >= 0; ++i)
                value = value * 16 + static_cast<unsigned>(hex_value(r.text[r.pos++]));
            put(value < 128 ? static_cast<char>(value) : '?');
            break;
        }
        default: put(e); break;
        }
    }
    if (out && size)
        out[len] = '\0';
    return true;
}

bool read_number(Reader& r, double* out) {
    if (r.failed)
        return false;
    if (at_end(r)) {
        fail(r, "expected a number");
        return false;
    }
    const char* start = r.text + r.pos;
    char* end = nullptr;
    // strtod knows nothing of length, so it relies on the NUL after the text to stop, and the
    // check below refuses a number that ran past the given length.
    double v = std::strtod(start, &end);
    size_t used = static_cast<size_t>(end - start);
    if (used == 0 || used > r.length - r.pos) {
        fail(r, "expected a number");
        return false;
    }
    r.pos += used;
    *out = v;
    return true;
}

// The integer part of a number, pinned to the int range (NaN gives 0).
int integer_part(double v) {
    // The tests come before the cast because converting a NaN or an out-of-range double to int is
    // undefined. 1e10 gives INT_MAX, 2.9 gives 2 and -0.5 gives 0.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// Moves the cursor only on a match, so callers can try several words in a row. In truex the x is
// left over, and the caller fails on it when it looks for a comma or bracket.
bool match_word(Reader& r, const char* word) {
    size_t n = std::strlen(word);
    if (r.length - r.pos < n || std::memcmp(r.text + r.pos, word, n) != 0)
        return false;
    r.pos += n;
    return true;
}

// true (1), false (0) or, when allow_null, null (-1).
bool read_flag(Reader& r, int* out, bool allow_null) {
    if (r.failed)
        return false;
    if (match_word(r, "true"))
        *out = 1;
    else if (match_word(r, "false"))
        *out = 0;
    else if (allow_null && match_word(r, "null"))
        *out = -1;
    else {
        fail(r, "expected true or false");
        return false;
    }
    return true;
}

void skip_value(Reader& r, int depth);

void skip_container(Reader& r, int depth, bool object) {
    char close = object ? '}' : ']';
    ++r.pos; // the opening bracket
    skip_space(r);
    // An empty container has to be caught here, because the loop below demands a value first. For
    // the same reason a comma right before the closing bracket is an error.
    if (peek(r) == close && !at_end(r)) {
        ++r.pos;
        return;
    }
    for (;;) {
        skip_space(r);
        if (object) {
            read_string(r, nullptr, 0);
            skip_space(r);
            if (r.failed)
                return;
            if (peek(r) != ':' || at_end(r)) {
                fail(r, "expected ':'");
                return;
            }
            ++r.pos;
            skip_space(r);
        }
        skip_value(r, depth + 1);
        if (r.failed)
            return;
        skip_space(r);
        if (!at_end(r) && peek(r) == ',') {
            ++r.pos;
            continue;
        }
        if (!at_end(r) && peek(r) == close) {
            ++r.pos;
            return;
        }
        fail(r, "expected ',' or a closing bracket");
        return;
    }
}

void skip_value(Reader& r, int depth) {
    if (r.failed)
        return;
    if (at_end(r)) {
        fail(r, "unexpected end");
        return;
    }
    // The outermost skipped value has depth 0, so 33 nested arrays pass if the innermost, at depth
    // 32, is empty; anything inside it would be at depth 33 and is refused, a plain number
    // included.
    if (depth >= kMaxSkipDepth) {
        fail(r, "nesting too deep");
        return;
    }
    char c = peek(r);
    if (c == '"') {
        read_string(r, nullptr, 0);
    } else if (c == '{' || c == '[') {
        skip_container(r, depth, c == '{');
    } else if (!match_word(r, "true") && !match_word(r, "false") && !match_word(r, "null")) {
        // Whatever is none of the other kinds must be a number, so stray characters are reported
        // as a missing number.
        double ignored;
        read_number(r, &ignored);
    }
}

// Reads the members of an object whose "{" is at the cursor, calling member(key) with the
// cursor on each value.
template <typename Member> void read_object(Reader& r, const char* close_error, Member member) {
    if (peek(r) != '{' || at_end(r)) {
        fail(r, "expected an object");
        return;
    }
    ++r.pos;
    skip_space(r);
    if (!at_end(r) && peek(r) == '}') {
        ++r.pos;
        return;
    }
    for (;;) {
        skip_space(r);
        char key[64];
        if (!read_string(r, key, sizeof key))
            return;
        skip_space(r);
        if (at_end(r) || peek(r) != ':') {
            fail(r, "expected ':'");
            return;
        }
        ++r.pos;
        skip_space(r);
        member(key);
        if (r.failed)
            return;
        skip_space(r);
        if (!at_end(r) && peek(r) == ',') {
            ++r.pos;
            continue;
        }
        if (!at_end(r) && peek(r) == '}') {
            ++r.pos;
            return;
        }
        fail(r, close_error);
        return;
    }
}

void read_display(Reader& r, GameProfile& p) {
    read_object(r, "expected ',' or '}'", [&](const char* key) {
        if (std::strcmp(key, "aspect") == 0) {
            if (peek(r) == '"') {
                char text[32];
                if (!read_string(r, text, sizeof text))
                    return;
                double w = 0;
                double h = 0;
                // Both numbers are required, and the negated comparisons also turn away NaN. 4:3
                // gives about 1.33; a zero height is refused before the division.
                if (std::sscanf(text, "%lf:%lf", &w, &h) != 2 || !(w > 0) || !(h > 0)) {
                    fail(r, "display.aspect must look like \"4:3\"");
                    return;
                }
                p.aspect = w / h;
            } else {
                read_number(r, &p.aspect);
            }
        } else if (std::strcmp(key, "rotation") == 0) {
            double v;
            if (read_number(r, &v))
                p.rotation = integer_part(v);
        } else if (std::strcmp(key, "integer_scale") == 0) {
            read_flag(r, &p.integer_scale, false);
        } else {
            skip_value(r, 0);
        }
    });
}

void read_features(Reader& r, GameProfile& p) {
    read_object(r, "expected ',' or '}'", [&](const char* key) {
        // The index in kFeatureNames is also the index into p.features. A null puts the flag back
        // to -1, the same as leaving the key out.
        for (int i = 0; i < kFeatureCount; ++i) {
            if (std::strcmp(key, kFeatureNames[i]) == 0) {
                read_flag(r, &p.features[i], true);
                return;
            }
        }
        skip_value(r, 0);
    });
}

// The text fields share a table of pointers into p, so another one needs just a row there. A key
// that appears twice is read twice and the later value stays.
void read_member(Reader& r, GameProfile& p, const char* key) {
    struct TextField {
        const char* key;
        char* field;
        size_t size;
    } texts[] = {
        {"id", p.id, sizeof p.id},
        {"title", p.title, sizeof p.title},
        {"subtitle", p.subtitle, sizeof p.subtitle},
        {"manufacturer", p.manufacturer, sizeof p.manufacturer},
        {"rom_hint", p.rom_hint, sizeof p.rom_hint},
    };
    for (const TextField& t : texts) {
        if (std::strcmp(key, t.key) == 0) {
            read_string(r, t.field, t.size);
            return;
        }
    }
    if (std::strcmp(key, "year") == 0) {
        if (peek(r) == '"') {
            read_string(r, p.year, sizeof p.year);
        } else {
            double v;
            if (read_number(r, &v))
                format_text(p.year, sizeof p.year, "%d", integer_part(v));
        }
    } else if (std::strcmp(key, "players") == 0) {
        double v;
        if (read_number(r, &v))
            p.players = integer_part(v);
    } else if (std::strcmp(key, "display") == 0) {
        read_display(r, p);
    } else if (std::strcmp(key, "features") == 0) {
        read_features(r, p);
    } else {
        skip_value(r, 0);
    }
}

// Counts the line feeds before pos, so an error on a line feed itself belongs to the line it ends.
int line_of(const Reader& r, size_t pos) {
    int line = 1;
    for (size_t i = 0; i < pos && i < r.length; ++i) {
        if (r.text[i] == '\n')
            ++line;
    }
    return line;
}

} // namespace

// The order must match enum Feature, because read_features uses the position in this table as the
// feature number.
const char* const kFeatureNames[kFeatureCount] = {
    "save_states", "rewind",        "nvram",       "input_movies",
    "gadgets",     "input_display", "screenshots", "widescreen",
};

void profile_clear(GameProfile& p) {
    // Zero serves as not given for aspect and players and as empty for the texts, but 0 is a real
    // rotation and a real false, so those fields need -1.
    std::memset(&p, 0, sizeof p);
    p.rotation = -1;
    p.integer_scale = -1;
    for (int& f : p.features)
        f = -1;
}

// Members that the text doesn't name stay as they were, so p has to arrive cleared. After a
// failure p still holds what was read up to then, and loaded is not set here.
bool profile_parse(const char* text, size_t length, GameProfile& p) {
    Reader r{text, length, 0, false, {}, 0};
    skip_space(r);
    read_object(r, "expected ',' or '}'", [&](const char* key) { read_member(r, p, key); });
    if (!r.failed) {
        skip_space(r);
        if (!at_end(r))
            fail(r, "trailing data after the profile object");
    }
    if (r.failed) {
        format_text(p.error, sizeof p.error, "line %d: %s", line_of(r, r.error_pos), r.message);
        return false;
    }
    if (p.players < 0 || p.players > 8) {
        format_text(p.error, sizeof p.error, "players must be 1-8");
        return false;
    }
    // Written as a negated range so that NaN fails too. 21:9 gives about 2.33 and passes, 5:1
    // gives 5 and is refused.
    if (!(p.aspect >= 0 && p.aspect <= 4)) {
        format_text(p.error, sizeof p.error, "display.aspect is out of range");
        return false;
    }
    p.loaded = true;
    return true;
}
