// SPDX-License-Identifier: MIT
// fuzz_archive.cpp -- the keyed archive. The input is one byte n, a name
// of n bytes, then the archive as it is before the key is applied (its
// first 12 bytes stay plain in the file too): the fuzzer works on what the
// reader sees after decoding, not on the keystream. The name is looked up
// in it, as the game looks up its data files.
#include "fuzz.h"

#include <string>
#include <vector>

static const char *const Key = "20040229";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size < 1u + data[0])
        return 0;
    std::string name((const char *)data + 1, data[0]);
    std::vector<unsigned char> archive(data + 1 + data[0], data + size);
    if (archive.size() > 12)
        ArchiveCrypt(archive.data() + 12, archive.size() - 12, 0, Key);
    WriteInput("fz.dat", archive.data(), archive.size());
    SetArchiveKey(Key);
    SetArchiveExtension("dat");
    SetArchiveUse(1);   // forgets the archive read for the input before
    std::vector<unsigned char> out;
    for (const std::string &file : {"fz/" + name, std::string("fz\\") + name, std::string("fz/qd_col.png")})
        if (KitReadFile(file.c_str(), out))
            FUZZ_CHECK(out.size() <= archive.size());
    return 0;
}
