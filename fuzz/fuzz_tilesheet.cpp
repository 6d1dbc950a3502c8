// SPDX-License-Identifier: MIT
// fuzz_tilesheet.cpp -- the tile sheet: any bytes as the PNG that start-up
// cuts into 464 tiles. Either every slot gets an image that can be drawn,
// or none is written and the reason is said.
//
// Plain byte mutations of a PNG die at the chunk's CRC or in the zlib
// stream, before the decoder and the cut see a pixel. The mutator here
// takes the PNG apart: it changes the header's fields, the pixel rows
// before they are compressed, or the chunks themselves, then compresses
// the rows again and writes every chunk's CRC, so that what reaches the
// reader is damaged only where the fuzzer meant it to be.
#include "fuzz.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

static int Slots[512];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SetArchiveUse(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WriteInput("fuzz-sheet.png", data, size);
    std::memset(Slots, 0, sizeof Slots);
    if (LoadDividedImage("fuzz-sheet.png", 464, 16, 29, 8, 8, Slots) == 0) {
        for (int n = 0; n < 464; n++) {
            FUZZ_CHECK(Slots[n] >= 1 && (n == 0 || Slots[n] > Slots[n - 1]));
            FUZZ_CHECK(ImageCoverage(Slots[n]) >= 0);
            DrawImageStretched(n % 28 * 8, n / 28 * 8, n % 28 * 8 + 8, n / 28 * 8 + 8, Slots[n], 1);
            DrawImageStretched(8, 8, 0, 0, Slots[n], 0);   // mirrored both ways
        }
        for (int n = 464; n < 512; n++)
            FUZZ_CHECK(Slots[n] == 0);
    } else {
        for (int n = 0; n < 512; n++)
            FUZZ_CHECK(Slots[n] == 0);
        FUZZ_CHECK(ImageLoadError()[0] != 0);
    }
    InitGraph();
    return 0;
}

// --- the mutator -------------------------------------------------------------

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

struct Chunk {
    std::string type;
    std::string data;
};

static const char Signature[] = "\x89PNG\r\n\x1a\n";

static uint32_t Get32(const unsigned char *p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

static void Put32(std::string &out, uint32_t v)
{
    for (int i = 3; i >= 0; i--)
        out += (char)(v >> (8 * i));
}

static bool Split(const uint8_t *data, size_t size, std::vector<Chunk> &chunks)
{
    if (size < 8 || std::memcmp(data, Signature, 8) != 0)
        return false;
    for (size_t at = 8; at < size;) {
        if (size - at < 12)
            return false;
        uint32_t length = Get32(data + at);
        if (length > size - at - 12)
            return false;
        chunks.push_back({std::string((const char *)data + at + 4, 4),
                          std::string((const char *)data + at + 8, length)});
        at += 12 + length;
    }
    return !chunks.empty();
}

// Every chunk with its CRC as the reader will check it.
static std::string Join(const std::vector<Chunk> &chunks)
{
    std::string out(Signature, 8);
    for (const Chunk &c : chunks) {
        Put32(out, (uint32_t)c.data.size());
        std::string body = c.type.substr(0, 4) + c.data;
        body.resize(4 + c.data.size(), ' ');
        out += body;
        Put32(out, (uint32_t)crc32(0, (const Bytef *)body.data(), (uInt)body.size()));
    }
    return out;
}

static bool Inflate(const std::string &in, std::string &out, size_t most)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = (Bytef *)in.data();
    z.avail_in = (uInt)in.size();
    char buf[16384];
    int r = Z_OK;
    while (r == Z_OK && out.size() < most) {
        z.next_out = (Bytef *)buf;
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return r == Z_STREAM_END || r == Z_OK || r == Z_BUF_ERROR;
}

static std::string Deflate(const std::string &in)
{
    uLongf size = compressBound((uLong)in.size());
    std::string out(size, '\0');
    if (compress2((Bytef *)out.data(), &size, (const Bytef *)in.data(), (uLong)in.size(), 1) != Z_OK)
        return "";
    out.resize(size);
    return out;
}

// Mutates `s` in place with libFuzzer's own mutations, up to `most` bytes.
static void MutateBytes(std::string &s, size_t most)
{
    size_t keep = s.size();
    s.resize(std::max(most, keep) + 1);
    size_t n = LLVMFuzzerMutate((uint8_t *)s.data(), keep, std::max(most, keep));
    s.resize(n);
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    std::vector<Chunk> chunks;
    std::string out;
    if (!Split(data, size, chunks)) {
        // Not a PNG whose chunks can be told apart: mutate it as bytes.
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    switch (seed % 8) {
    case 0: case 1: {   // the header's fields: size, depth, colour type, interlace
        for (Chunk &c : chunks)
            if (c.type == "IHDR") {
                if (seed % 16 < 8 && c.data.size() == 13)
                    c.data[8 + (seed >> 4) % 5] = (char)((seed >> 8) & 0xFF);   // one field at random
                else
                    MutateBytes(c.data, 13);
                break;
            }
        break;
    }
    case 2: case 3: case 4: {   // the rows before they are compressed
        std::string joined, rows;
        size_t first = chunks.size();
        for (size_t i = 0; i < chunks.size(); i++)
            if (chunks[i].type == "IDAT") {
                first = std::min(first, i);
                joined += chunks[i].data;
            }
        if (first == chunks.size() || !Inflate(joined, rows, 4u << 20))
            return LLVMFuzzerMutate(data, size, maxSize);
        MutateBytes(rows, rows.size() + 4096);
        std::vector<Chunk> rebuilt;
        for (size_t i = 0; i < chunks.size(); i++) {
            if (i == first)
                rebuilt.push_back({"IDAT", Deflate(rows)});
            else if (chunks[i].type != "IDAT")
                rebuilt.push_back(chunks[i]);
        }
        chunks.swap(rebuilt);
        break;
    }
    case 5: {   // one chunk's data: a palette, transparency, gamma, text
        Chunk &c = chunks[(seed >> 3) % chunks.size()];
        MutateBytes(c.data, c.data.size() + 64);
        break;
    }
    case 6: {   // the order and the types of the chunks
        size_t i = (seed >> 3) % chunks.size(), j = (seed >> 11) % chunks.size();
        if ((seed >> 20) & 1)
            std::swap(chunks[i], chunks[j]);
        else if ((seed >> 21) & 1)
            chunks.erase(chunks.begin() + (long)i);
        else
            MutateBytes(chunks[i].type, 4);
        break;
    }
    default:   // the file's bytes, then the CRCs made right again
        out.assign((const char *)data, size);
        MutateBytes(out, maxSize);
        chunks.clear();
        if (!Split((const uint8_t *)out.data(), out.size(), chunks)) {
            size_t n = std::min(out.size(), maxSize);
            std::memcpy(data, out.data(), n);
            return n;
        }
        break;
    }
    out = Join(chunks);
    if (out.size() > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}
