// Verification of a ROM set archive: every expected file present with its size and CRC-32 as
// the archive's directory records them, or a message naming what is missing or wrong, or the
// other game the archive belongs to.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "romset/romset.h"
#include "romset/romset_archive.h"
#include "romset/romset_table.h"

namespace {

// Applies to the missing and the wrong list separately, in bytes.
constexpr size_t kListLimit = 511;

// Appends text, stopping silently where the list reaches its limit.
void append_cut(std::string& list, const char* text) {
    for (const char* p = text; *p && list.size() < kListLimit; ++p)
        list.push_back(*p);
}

// Measures the text first and formats it whole, so that the only cut is the one
// romset_copy_message makes at a character boundary. Arguments beyond those the format uses are
// ignored, which lets the shorter messages leave b, c and d at their defaults.
void put(char* err, size_t err_size, const char* fmt, const char* a, const char* b = "",
         const char* c = "", const char* d = "") {
    if (!err || err_size == 0)
        return;
    int n = std::snprintf(nullptr, 0, fmt, a, b, c, d);
    if (n < 0) {
        err[0] = '\0';
        return;
    }
    std::string text(static_cast<size_t>(n), '\0');
    // The extra byte is the string's own terminator, which snprintf overwrites with another zero.
    std::snprintf(text.data(), text.size() + 1, fmt, a, b, c, d);
    romset_copy_message(err, err_size, text.c_str());
}

} // namespace

void romset_copy_message(char* out, size_t size, const char* text) {
    if (out && size > 0)
        copy_text(out, size, text ? text : "");
}

// Judges by directory records alone and decompresses nothing; the data itself is checked against
// its CRC-32 when an entry is streamed.
int romset_verify(const char* path, char* err, size_t err_size) {
    if (!path)
        path = "";
    if (err && err_size > 0)
        err[0] = '\0';
    RomsetArchive archive;
    if (!romset_archive_open(archive, path)) {
        put(err, err_size, "Cannot open \"%s\" as a zip archive.", path);
        return 0;
    }

    std::string missing;
    std::string wrong;
    int found = 0;
    for (const RomsetFile& f : kRomsetFiles) {
        const RomsetEntry* e = romset_archive_find(archive, f.name);
        if (!e) {
            append_cut(missing, " ");
            append_cut(missing, f.name);
            continue;
        }
        // Counted before the size and CRC check, so a file with the right name but wrong contents
        // still rules out the search for other games below.
        ++found;
        if (e->size != f.size || e->crc != f.crc) {
            append_cut(wrong, " ");
            append_cut(wrong, f.name);
        }
    }

    if (found == 0) {
        for (const RomsetProbe& p : kRomsetProbes) {
            if (romset_archive_find(archive, p.name)) {
                romset_archive_close(archive);
                put(err, err_size,
                    "This looks like %s, not Ashen Wings. Select the MAME 'ashnwing' set.",
                    p.title);
                return 0;
            }
        }
    }
    romset_archive_close(archive);

    // The slots are missing heading, missing list, wrong heading, wrong list. Each listed name
    // brings its own leading space, giving for example " Missing: snd0.u52 Wrong size/CRC: 1l.u4".
    const char* fmt = "Not the MAME 'ashnwing' set.%s%s%s%s";
    const char* wrong_head = wrong.empty() ? "" : " Wrong size/CRC:";
    if (!missing.empty()) {
        put(err, err_size, fmt, " Missing:", missing.c_str(), wrong_head, wrong.c_str());
        return 0;
    }
    // The missing list is empty here, so its heading is left out too.
    if (!wrong.empty()) {
        put(err, err_size, fmt, "", missing.c_str(), wrong_head, wrong.c_str());
        return 0;
    }
    return 1;
}
