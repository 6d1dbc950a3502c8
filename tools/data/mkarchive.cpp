// SPDX-License-Identifier: MIT
// mkarchive -- packs a data folder into the keyed archive the game reads
// when the folder itself is missing: mkarchive FOLDER OUTPUT [KEYNUMBER].
// The key number defaults to the build's; the game formats it "%08d".
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
static void PutU32(std::vector<unsigned char> &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back((unsigned char)(v >> (8 * i)));
}

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: mkarchive FOLDER OUTPUT [KEYNUMBER]\n");
        return 2;
    }
    long number = argc == 4 ? std::strtol(argv[3], nullptr, 10) : (long)QW_ARCHIVE_KEY;
    char key[24];
    // Zero-padded to at least eight digits, so 42 becomes "00000042".
    std::snprintf(key, sizeof key, "%08ld", number);

    std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(argv[1], ec); !ec && it != fs::end(it); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        // Relative to the packed folder and with forward slashes, so an entry has the same name
        // whichever system packs it.
        std::string name = fs::relative(it->path(), argv[1]).generic_string();
        std::ifstream in(it->path(), std::ios::binary);
        files.push_back({name, std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {})});
    }
    if (ec) {
        std::fprintf(stderr, "mkarchive: cannot read %s\n", argv[1]);
        return 1;
    }
    // Directory iteration has no fixed order; sorting by name gives the same folder the same
    // layout each time.
    std::sort(files.begin(), files.end());

    // Each index entry is its name plus four 32-bit fields: name length, offset, size and CRC.
    size_t indexSize = 0;
    for (auto &f : files)
        indexSize += 16 + f.first.size();
    std::vector<unsigned char> out = {'Q', 'W', 'D', 'A'};
    PutU32(out, 1);
    PutU32(out, (uint32_t)files.size());
    // Offsets count from the start of the archive. A single file named "a.txt" has a 21-byte
    // index, so its data starts at 12 + 21 = 33.
    size_t offset = 12 + indexSize;
    for (auto &f : files) {
        PutU32(out, (uint32_t)f.first.size());
        out.insert(out.end(), f.first.begin(), f.first.end());
        PutU32(out, (uint32_t)offset);
        PutU32(out, (uint32_t)f.second.size());
        // Taken over the plain bytes, before ArchiveCrypt runs.
        PutU32(out, ArchiveCrc32(f.second.data(), f.second.size()));
        offset += f.second.size();
    }
    // Must follow the index's order, since the offsets were summed that way.
    for (auto &f : files)
        out.insert(out.end(), f.second.begin(), f.second.end());
    // The first 12 bytes stay unencrypted; index and contents go through as one run.
    ArchiveCrypt(out.data() + 12, out.size() - 12, 0, key);

    std::ofstream o(argv[2], std::ios::binary);
    o.write((const char *)out.data(), (std::streamsize)out.size());
    if (!o) {
        std::fprintf(stderr, "mkarchive: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
