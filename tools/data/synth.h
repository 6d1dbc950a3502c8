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

// A look-ahead peak limiter over interleaved samples, all channels linked:
// the gain falls over `lookMs` before a peak that would pass the ceiling,
// so the peak lands exactly on it, and rises back over about `releaseMs`.
// Never above 1, never lets a sample past the ceiling. Returns the deepest
// cut in dB (0 when nothing needed it).
inline double Limit(std::vector<float> &s, int channels, int rate, double ceilingDb, double lookMs = 1.5,
                    double releaseMs = 120)
{
    const size_t frames = s.size() / channels;
    if (frames == 0)
        return 0;
    const float ceiling = (float)std::pow(10.0, ceilingDb / 20.0);
    const size_t look = std::max<size_t>(1, (size_t)(lookMs * rate / 1000));
    std::vector<float> want(frames);
    for (size_t i = 0; i < frames; i++) {
        float p = 0;
        for (int c = 0; c < channels; c++)
            p = std::fmax(p, std::fabs(s[i * channels + c]));
        want[i] = p > ceiling ? ceiling / p : 1.0f;
    }
    // The least gain within `look` on either side, then its mean over
    // `look`: each gain is a mean of values no higher than the one it must
    // meet, so it meets it, and the steps become ramps.
    std::vector<float> least(frames);
    std::vector<size_t> queue(frames);   // a monotone queue of indices
    size_t head = 0, tail = 0, next = 0;
    for (size_t i = 0; i < frames; i++) {
        size_t reach = std::min(frames - 1, i + look);
        for (; next <= reach; next++) {
            while (tail > head && want[queue[tail - 1]] >= want[next])
                tail--;
            queue[tail++] = next;
        }
        while (queue[head] + look < i)
            head++;
        least[i] = want[queue[head]];
    }
    std::vector<double> before(frames + 1, 0.0);   // prefix sums of `least`
    for (size_t i = 0; i < frames; i++)
        before[i + 1] = before[i] + least[i];
    std::vector<float> gain(frames);
    const size_t half = look / 2;
    for (size_t i = 0; i < frames; i++) {
        size_t from = i > half ? i - half : 0, to = std::min(frames, i + half + 1);
        gain[i] = (float)((before[to] - before[from]) / (double)(to - from));
    }
    const double rise = 1.0 - std::exp(-1.0 / (releaseMs * rate / 1000.0));
    double g = 1.0, deepest = 1.0;
    for (size_t i = 0; i < frames; i++) {
        g = std::fmin((double)gain[i], g + (1.0 - g) * rise);
        g = std::fmin(g, (double)least[i]);   // what the mean rounded, the peak still gets
        deepest = std::fmin(deepest, g);
        for (int c = 0; c < channels; c++) {
            float &v = s[i * channels + c];
            v = std::clamp((float)(v * g), -ceiling, ceiling);
        }
    }
    return -20 * std::log10(deepest);
}

// A compressor over interleaved samples, all channels linked: what its
// RMS (over about 10 ms) sends above `thresholdDb` is brought down to 1 dB
// in `ratio`, the gain following in `attackMs` and back in `releaseMs`.
// It takes the loud moments down towards the rest, so a limiter after it
// has only the sharpest peaks left to catch.
inline void Compress(std::vector<float> &s, int channels, int rate, double thresholdDb, double ratio,
                     double attackMs = 5, double releaseMs = 150)
{
    const size_t frames = s.size() / channels;
    const double sense = 1.0 - std::exp(-1.0 / (0.010 * rate));
    const double fall = 1.0 - std::exp(-1.0 / (attackMs * rate / 1000.0));
    const double rise = 1.0 - std::exp(-1.0 / (releaseMs * rate / 1000.0));
    double power = 0, cutDb = 0;
    for (size_t i = 0; i < frames; i++) {
        double p = 0;
        for (int c = 0; c < channels; c++)
            p += (double)s[i * channels + c] * s[i * channels + c];
        power += sense * (p / channels - power);
        double over = 10 * std::log10(std::max(power, 1e-20)) - thresholdDb;
        double want = over > 0 ? over * (1.0 - 1.0 / ratio) : 0.0;
        cutDb += (want > cutDb ? fall : rise) * (want - cutDb);
        float g = (float)std::pow(10.0, -cutDb / 20.0);
        for (int c = 0; c < channels; c++)
            s[i * channels + c] *= g;
    }
}

// A soft clipper: samples below `kneeDb` pass untouched, those above bend
// smoothly towards `ceilingDb` and never reach past it. Memoryless, so it
// takes the tips off peaks without the pumping of a gain that follows
// them; what it adds are a few odd harmonics on the peaks alone.
inline void SoftClip(std::vector<float> &s, double kneeDb, double ceilingDb)
{
    const double k = std::pow(10.0, kneeDb / 20.0), c = std::pow(10.0, ceilingDb / 20.0), room = c - k;
    for (float &v : s) {
        double a = std::fabs(v);
        if (a > k)
            v = (float)std::copysign(k + room * std::tanh((a - k) / room), (double)v);
    }
}

// The median RMS of the 100 ms windows, in dBFS: how loud music sounds
// most of the time, whatever its quiet moments and peaks.
inline double MedianLevel(const std::vector<float> &s, int channels, int rate)
{
    const size_t win = (size_t)rate / 10 * channels;
    std::vector<double> levels;
    for (size_t at = 0; at + win <= s.size(); at += win) {
        double sum = 0;
        for (size_t i = at; i < at + win; i++)
            sum += (double)s[i] * s[i];
        levels.push_back(10 * std::log10(std::max(sum / win, 1e-20)));
    }
    if (levels.empty())
        return -200;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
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
