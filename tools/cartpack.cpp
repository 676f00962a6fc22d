// aw_cartpack: packs a test cartridge into a ROM-set zip the loader accepts.
//
//   aw_cartpack --out cart.zip --program prog.bin [--graphics N=FILE]... [--sound FILE]
//               [--eeprom FILE]
//
// prog.bin is the flat big-endian SH-2 image from address 0 (at most 1 MiB - 8 bytes).
// A graphics FILE holds up to 4 MiB - 8 bytes of graphics memory as the video chip sees it,
// placed at pair N (1-10), i.e. at N x 0x400000. The sound FILE is the start of the sound
// memory (up to 2 MiB - 4 bytes) and the EEPROM FILE the EEPROM contents as the game program
// reads them (up to 252 bytes). Everything not given is zero.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/romset_pack.h"

namespace {

bool read_whole(const char* path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    out.clear();
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int usage() {
    std::fprintf(stderr, "usage: aw_cartpack --out ZIP --program BIN [--graphics N=FILE]... "
                         "[--sound FILE] [--eeprom FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    PackImages images;
    const char* out = nullptr;
    bool have_program = false;
    for (int i = 1; i < argc; ++i) {
        const char* opt = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        std::vector<uint8_t>* target = nullptr;
        const char* file = value;
        if (!std::strcmp(opt, "--out")) {
            out = value;
            continue;
        } else if (!std::strcmp(opt, "--program")) {
            target = &images.program;
            have_program = true;
        } else if (!std::strcmp(opt, "--sound")) {
            target = &images.sound;
        } else if (!std::strcmp(opt, "--eeprom")) {
            target = &images.eeprom;
        } else if (!std::strcmp(opt, "--graphics")) {
            char* end = nullptr;
            long n = std::strtol(value, &end, 10);
            if (n < 1 || n > kRomsetGraphicsPairs || !end || *end != '=') {
                std::fprintf(stderr, "aw_cartpack: --graphics wants N=FILE with N from 1 to 10\n");
                return 2;
            }
            target = &images.graphics[n - 1];
            file = end + 1;
        } else {
            return usage();
        }
        if (!read_whole(file, *target)) {
            std::fprintf(stderr, "aw_cartpack: cannot read %s\n", file);
            return 1;
        }
    }
    if (!out || !have_program)
        return usage();

    std::vector<PackFile> files;
    std::string err;
    if (!pack_romset(images, files, err) || !pack_write_zip(out, files, err)) {
        std::fprintf(stderr, "aw_cartpack: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
