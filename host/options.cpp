// Command-line parsing and the usage text.
#include "host/options.h"
#include "platform/text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The C atoi rules (leading number, 0 when there is none), without atoi's undefined overflow.
int to_int(const char* text) {
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, "3000000000" is read in full and cut to INT_MAX here; where it has
    // 32 bits, strtol has already stopped at that limit.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// This list and the chain of comparisons in parse_launch_options must agree. The last branch there
// has no test of its own, so a name added only here would be stored as the screenshot path.
bool takes_value(const char* arg) {
    static const char* const kWithValue[] = {"--rom",   "--scale",  "--window", "--profile",
                                             "--state", "--rotate", "--frames", "--screenshot"};
    for (const char* name : kWithValue) {
        if (std::strcmp(arg, name) == 0)
            return true;
    }
    return false;
}

struct UsageRow {
    const char* option;
    const char* description;
};

// Descriptions are used as format strings with the ROM hint as their argument. The first row uses
// it and the others ignore it, so a literal percent sign in a row must be doubled.
const UsageRow kUsage[] = {
    {"--rom PATH", "ROM archive (%s)"},
    {"--fullscreen", "start fullscreen"},
    {"--windowed", "start in a window"},
    {"--scale N", "window size multiple"},
    {"--window WxH", "exact window size (e.g. 1280x800 to preview Steam Deck)"},
    {"--portable", "keep settings and saves beside the executable"},
    {"--state FILE", "load a save-state file at start"},
    {"--no-menu", "start the game immediately"},
    {"--rotate N", "picture rotation in quarter turns (0-3; default: original)"},
    {"--frames N", "quit after N frames (automated checks)"},
    {"--screenshot FILE", "write a PNG of the last frame at exit"},
    {"--profile FILE", "use this game profile (JSON) instead of profiles/<id>.json"},
};

} // namespace

ParseResult parse_launch_options(int argc, char** argv, LaunchOptions* out) {
    *out = LaunchOptions{};
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Returns at once, leaving in out only the options that came before the help switch.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            return ParseResult::kShowUsage;
        if (takes_value(arg)) {
            if (i + 1 >= argc)
                break; // the last argument has no value: ignored
            // The next argument is taken whatever it looks like: "--rom --fullscreen" names a ROM
            // called "--fullscreen" and does not switch to fullscreen.
            const char* value = argv[++i];
            if (std::strcmp(arg, "--rom") == 0) {
                // Only the pointer is kept, so argv must outlive the options. A named ROM replaces
                // a bare path given earlier, and among repeated options the last one wins.
                out->rom_path = value;
            } else if (std::strcmp(arg, "--scale") == 0) {
                out->scale = to_int(value);
            } else if (std::strcmp(arg, "--window") == 0) {
                int w = 0;
                int h = 0;
                // "1280x800" yields two numbers and is accepted. "1280" yields one, so the size
                // goes back to "not given", even if an earlier --window had set it.
                if (std::sscanf(value, "%dx%d", &w, &h) == 2) {
                    out->window_width = w;
                    out->window_height = h;
                } else {
                    out->window_width = 0;
                    out->window_height = 0;
                }
            } else if (std::strcmp(arg, "--profile") == 0) {
                out->profile_path = value;
            } else if (std::strcmp(arg, "--state") == 0) {
                out->state_path = value;
            } else if (std::strcmp(arg, "--rotate") == 0) {
                out->rotate = to_int(value);
            } else if (std::strcmp(arg, "--frames") == 0) {
                out->frame_limit = to_int(value);
            } else { // --screenshot
                copy_text(out->screenshot_path, sizeof out->screenshot_path, value);
            }
            continue;
        }
        if (std::strcmp(arg, "--fullscreen") == 0) {
            // Shares one field with --windowed, so the later of the two on the command line
            // decides.
            out->fullscreen = 1;
        } else if (std::strcmp(arg, "--windowed") == 0) {
            out->fullscreen = 0;
        } else if (std::strcmp(arg, "--portable") == 0) {
            out->portable = true;
        } else if (std::strcmp(arg, "--no-menu") == 0) {
            out->no_menu = true;
        } else if (arg[0] != '-') {
            if (!out->rom_path)
                out->rom_path = arg; // a bare path counts only when no ROM was named yet
        }
        // any other argument starting with "-" is ignored
    }
    return ParseResult::kRun;
}

int format_usage(char* out, size_t size, const char* program, const char* rom_hint) {
    size_t used = 0;
    int total = 0;
    auto append = [&](const char* fmt, const char* a, const char* b) {
        // Once the buffer is full, snprintf gets a null pointer and no room, so it only counts.
        // With size 16 and the program "frontend", the first line takes 9 bytes; the next row gets
        // room for 6 characters and the terminator, and later rows add only to the total.
        char* dst = used < size ? out + used : nullptr;
        size_t room = used < size ? size - used : 0;
        int n = std::snprintf(dst, room, fmt, a, b);
        // A formatting error skips the piece without disturbing the counts.
        if (n < 0)
            return;
        total += n;
        used += static_cast<size_t>(n);
    };
    // The lambda passes two strings to each format, so the unused second one is empty.
    append("%s%s\n", program, "");
    for (const UsageRow& row : kUsage) {
        char description[256];
        format_text(description, sizeof description, row.description, rom_hint);
        // The longest option, "--screenshot FILE", has 17 characters, so a width of 18 leaves one
        // space before its description. A longer option needs a wider column.
        append("  %-18s%s\n", row.option, description);
    }
    // A size of 0 writes nothing at all, so a caller can measure the text first with a null out.
    if (size > 0 && used >= size)
        out[size - 1] = '\0';
    return total;
}
