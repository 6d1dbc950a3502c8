// SPDX-License-Identifier: MIT
// synth.h -- what the sound generators share: oscillators, a seeded noise
// source, simple filters, key=value parsing, and the WAV and Ogg writers.
// Build-time tools only; the game never includes this.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace synth {

const double Pi = 3.14159265358979323846;

[[noreturn]] inline void Fail(const std::string &where, const std::string &what)
{
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

// Deterministic noise: the same source gives the same file on every build.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    double Next()   // -1 .. 1
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double)(state & 0xFFFFFF) / 8388607.5 - 1.0;
    }
};

// Band-limited step correction for the pulse wave (polyBLEP).
inline double Blep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

inline double Pulse(double phase, double dt, double duty)
{
    double v = phase < duty ? 1.0 : -1.0;
    v += Blep(phase, dt);
    double shifted = phase - duty;
    if (shifted < 0)
        shifted += 1.0;
    v -= Blep(shifted, dt);
    return v - (2.0 * duty - 1.0);   // no DC, whatever the width
}

inline double Triangle(double phase)
{
    return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
}

inline double Saw(double phase, double dt)
{
    return 2.0 * phase - 1.0 - Blep(phase, dt);
}

struct OnePole {   // low-pass; high-pass is input minus its output
    double a = 1.0, y = 0.0;
    void Set(double cutoff, double rate) { a = cutoff <= 0 ? 1.0 : 1.0 - std::exp(-2.0 * Pi * cutoff / rate); }
    double Low(double x) { y += a * (x - y); return y; }
    double High(double x) { return x - Low(x); }
};

// "key=value" words after the first ones of a line.
struct Params {
    std::map<std::string, std::string> values;
    std::string where;
    bool Has(const std::string &k) const { return values.count(k) != 0; }
    double Num(const std::string &k, double fallback) const
    {
        auto it = values.find(k);
        if (it == values.end())
            return fallback;
        char *end = nullptr;
        double v = std::strtod(it->second.c_str(), &end);
        if (end == it->second.c_str() || *end)
            Fail(where, "bad number for " + k + ": " + it->second);
        return v;
    }
    // "a" or "a>b": a value that may move from a to b over a sound.
    void Range(const std::string &k, double fallback, double &from, double &to) const
    {
        auto it = values.find(k);
        if (it == values.end()) {
            from = to = fallback;
            return;
        }
        const std::string &s = it->second;
        size_t gt = s.find('>');
        char *end = nullptr;
        from = std::strtod(s.c_str(), &end);
        to = gt == std::string::npos ? from : std::strtod(s.c_str() + gt + 1, nullptr);
        if (end == s.c_str())
            Fail(where, "bad value for " + k + ": " + s);
    }
    std::vector<double> List(const std::string &k) const
    {
        std::vector<double> out;
        auto it = values.find(k);
        if (it == values.end())
            return out;
        std::stringstream ss(it->second);
        std::string item;
        while (std::getline(ss, item, ','))
            out.push_back(std::strtod(item.c_str(), nullptr));
        return out;
    }
};

inline Params ParseParams(const std::vector<std::string> &words, size_t first, const std::string &where)
{
    Params p;
    p.where = where;
    for (size_t i = first; i < words.size(); i++) {
        size_t eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0)
            Fail(where, "expected key=value, got " + words[i]);
        p.values[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    return p;
}

// Splits a line into words, dropping a comment: a '#' that begins a word
// (inside a word it is a sharp).
inline std::vector<std::string> Words(const std::string &line)
{
    size_t cut = 0;
    while (cut < line.size() && !(line[cut] == '#' && (cut == 0 || std::isspace((unsigned char)line[cut - 1]))))
        cut++;
    std::string s = line.substr(0, cut);
    std::stringstream ss(s);
    std::vector<std::string> out;
    std::string w;
    while (ss >> w)
        out.push_back(w);
    return out;
}

inline std::vector<std::string> ReadLines(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        Fail(path, "cannot read");
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    std::vector<std::string> lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line))
        lines.push_back(line);
    return lines;
}

inline double Peak(const std::vector<float> &s)
{
    double p = 0;
    for (float v : s)
        p = std::fmax(p, std::fabs(v));
    return p;
}

static inline void Put16(FILE *f, unsigned v) { std::fputc(v & 255, f); std::fputc(v >> 8 & 255, f); }
static inline void Put32(FILE *f, unsigned v) { Put16(f, v & 0xFFFF); Put16(f, v >> 16); }

inline void WriteWav(const std::string &path, const std::vector<float> &samples, int channels, int rate)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        Fail(path, "cannot write");
    unsigned bytes = (unsigned)samples.size() * 2;
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * 2);
    Put16(f, channels * 2);
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, bytes);
    for (float v : samples) {
        long s = std::lrint(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0);
        Put16(f, (unsigned)(s & 0xFFFF));
    }
    std::fclose(f);
}

// Interleaved stereo to Ogg Vorbis. `after`, when given, is what plays
// after the last sample (a loop's start): the encoder hears it, so the end
// is coded as a join and not as a cliff, and the last packet's granule
// position cuts it off again. A fixed serial number keeps the output the
// same from build to build.
inline void WriteOgg(const std::string &path, const std::vector<float> &stereo, int rate, float quality,
                     const std::string &title, const std::vector<float> &after = {})
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        Fail(path, "cannot write");
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, rate, quality) != 0)
        Fail(path, "the encoder refuses these settings");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x51574E44);
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    auto pages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            std::fwrite(og.header, 1, og.header_len, f);
            std::fwrite(og.body, 1, og.body_len, f);
        }
    };
    pages(true);   // the headers stand on pages of their own
    const int64_t frames = (int64_t)stereo.size() / 2, total = frames + (int64_t)after.size() / 2;
    int64_t at = 0;
    bool done = false;
    while (!done) {
        int n = (int)std::min<int64_t>(4096, total - at);
        if (n > 0) {
            float **buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; i++, at++) {
                const float *src = at < frames ? &stereo[at * 2] : &after[(at - frames) * 2];
                buf[0][i] = src[0];
                buf[1][i] = src[1];
            }
        }
        vorbis_analysis_wrote(&vd, n);   // 0 marks the end
        while (!done && vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (!done && vorbis_bitrate_flushpacket(&vd, &op)) {
                if (op.granulepos >= frames || op.e_o_s) {
                    op.granulepos = frames;
                    op.e_o_s = 1;
                    done = true;
                }
                ogg_stream_packetin(&os, &op);
                pages(false);
            }
        }
        if (n == 0 && !done)
            Fail(path, "the encoder ended without a last packet");
    }
    pages(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    std::fclose(f);
}

}  // namespace synth
