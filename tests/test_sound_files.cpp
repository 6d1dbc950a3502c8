// SPDX-License-Identifier: MIT
// test_sound_files.cpp -- the sound files the game loads, measured as a
// listener would hear them: loops that join without a click, effects of
// balanced loudness that do not sound alike.
#include "sound/sound.h"

#include "testutil.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const double Pi = 3.14159265358979323846;

struct Pcm {
    int channels = 0;
    long rate = 0;
    std::vector<int16_t> samples;   // interleaved
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
    int At(size_t frame, int ch) const { return samples[frame * channels + ch]; }
};

// A music track as the game decodes it.
Pcm DecodeOgg(const std::string &path)
{
    Pcm pcm;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0)
        return pcm;
    pcm.channels = ov_info(&vf, -1)->channels;
    pcm.rate = ov_info(&vf, -1)->rate;
    char buf[8192];
    int bitstream;
    long got;
    while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bitstream)) > 0)
        pcm.samples.insert(pcm.samples.end(), (int16_t *)buf, (int16_t *)(buf + got));
    ov_clear(&vf);
    return pcm;
}

uint32_t Le(const std::vector<unsigned char> &b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | b[at + i];
    return v;
}

// A 16-bit PCM WAV, as our tools write them; empty when it is anything else.
Pcm ReadWav(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    Pcm pcm;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return pcm;
    int bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = Le(b, at + 4, 4);
        if (at + 8 + size > b.size())
            break;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && Le(b, at + 8, 2) == 1) {
            pcm.channels = (int)Le(b, at + 10, 2);
            pcm.rate = (long)Le(b, at + 12, 4);
            bits = (int)Le(b, at + 22, 2);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && bits == 16) {
            for (uint32_t i = 0; i + 1 < size; i += 2)
                pcm.samples.push_back((int16_t)Le(b, at + 8 + i, 2));
        }
        at += 8 + size + (size & 1);
    }
    if (bits != 16)
        pcm = Pcm();
    return pcm;
}

std::string DataFile(const char *format, int n)
{
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return std::string(QW_DATA_DIR) + "/" + name;
}

double Db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

// Two one-pole low-passes at 1 kHz: what is left of a difference once the
// codec's own fine-grained error is filtered out, while a step or a wrong
// note still shows.
std::vector<double> LowPass(const std::vector<double> &x, long rate)
{
    double a = 1 - std::exp(-2 * Pi * 1000.0 / rate), y1 = 0, y2 = 0;
    std::vector<double> out;
    for (double v : x) {
        y1 += a * (v - y1);
        y2 += a * (y1 - y2);
        out.push_back(y2);
    }
    return out;
}

TEST(MusicFiles, EveryLoopJoinsAsSmoothlyAsTheMusicGoesOn)
{
    for (int t : {TrackWorld, TrackLevel, TrackBoss}) {
        ASSERT_GT(TrackLoopPoint[t], 0) << "track " << t;
        Pcm file = DecodeOgg(DataFile("qdbgm%02d.ogg", t));
        char name[64];
        std::snprintf(name, sizeof name, "/music-check/qdbgm%02d-past-end.wav", t);
        Pcm past = ReadWav(QW_BUILD_DIR + std::string(name));
        ASSERT_EQ(file.channels, 2) << "track " << t;
        ASSERT_EQ(past.channels, 2) << "track " << t;
        ASSERT_EQ(past.rate, file.rate);
        const size_t n = file.Frames(), loop = (size_t)TrackLoopPoint[t] * file.rate / 1000;
        const size_t warm = (size_t)file.rate / 20, span = (size_t)file.rate / 20;
        ASSERT_GT(loop, warm);
        ASSERT_LT(loop + span, n);
        ASSERT_GE(past.Frames(), span);
        for (int ch = 0; ch < 2; ch++) {
            std::vector<int> steps;
            for (size_t i = 1; i < n; i++)
                steps.push_back(std::abs(file.At(i, ch) - file.At(i - 1, ch)));
            std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
            const int median = steps[steps.size() / 2];

            // The step the loop makes, from the last sample back to the loop
            // point, against the step the intro makes into the same sample.
            int loopStep = std::abs(file.At(loop, ch) - file.At(n - 1, ch));
            int introStep = std::abs(file.At(loop, ch) - file.At(loop - 1, ch));
            EXPECT_LE(loopStep, std::max(2 * introStep, 4 * median))
                << "track " << t << " channel " << ch << ": a click where it loops (intro's step " << introStep
                << ", median step " << median << ")";

            // What is heard, the end and then the loop point, against the end
            // and then what the music would play next had it gone on.
            std::vector<double> heard, meant;
            for (size_t i = n - warm; i < n; i++) {
                heard.push_back(file.At(i, ch));
                meant.push_back(file.At(i, ch));
            }
            for (size_t i = 0; i < span; i++) {
                heard.push_back(file.At(loop + i, ch));
                meant.push_back(past.At(i, ch));
            }
            heard = LowPass(heard, file.rate);
            meant = LowPass(meant, file.rate);
            double err = 0, sig = 0;
            for (size_t i = warm; i < warm + span; i++) {
                err += (heard[i] - meant[i]) * (heard[i] - meant[i]);
                sig += meant[i] * meant[i];
            }
            EXPECT_LT(Db(std::sqrt(err / sig)), -24.0)
                << "track " << t << " channel " << ch << ": what follows the end is not what the music plays next";
        }
    }
}

// Loudness of an effect: the RMS of its 10 ms windows (counted from the
// start) that lie within 20 dB of its loudest window, in dBFS.
double ActiveLoudness(const Pcm &e)
{
    const size_t win = (size_t)e.rate / 100;
    std::vector<double> power;
    for (size_t at = 0; at < e.Frames(); at += win) {
        double sum = 0;
        for (size_t i = at; i < std::min(e.Frames(), at + win); i++)
            sum += std::pow(e.At(i, 0) / 32768.0, 2);
        power.push_back(sum / win);
    }
    double loudest = *std::max_element(power.begin(), power.end()), sum = 0;
    int used = 0;
    for (double p : power)
        if (p >= loudest * 0.01) {
            sum += p;
            used++;
        }
    return 10 * std::log10(std::max(sum / used, 1e-20));
}

const int SpareEffects[] = {10, 11};   // loaded, never played, so without names

bool IsSpare(int n) { return std::find(std::begin(SpareEffects), std::end(SpareEffects), n) != std::end(SpareEffects); }

TEST(EffectFiles, EveryPlayedEffectIsAsLoudAsTheOthersAndNoneClips)
{
    const double softest = -20, loudest = -12;
    for (int n = 0; n < EffectCount; n++) {
        Pcm e = ReadWav(DataFile("se%02d.wav", n));
        ASSERT_EQ(e.channels, 1) << "effect " << n;
        ASSERT_GT(e.Frames(), (size_t)e.rate / 50) << "effect " << n;
        double loud = ActiveLoudness(e);
        int peak = 0;
        for (int16_t v : e.samples)
            peak = std::max(peak, std::abs((int)v));
        EXPECT_LT(peak, 32767 * 0.9) << "effect " << n << " comes near full scale";
        if (IsSpare(n)) {
            EXPECT_LT(loud, softest - 6) << "effect " << n << " is never played and should stay quiet";
            EXPECT_GT(loud, -60) << "effect " << n << " should still be a sound";
        } else {
            EXPECT_GE(loud, softest) << "effect " << n;
            EXPECT_LE(loud, loudest) << "effect " << n;
        }
    }
}

// A coarse picture of an effect: 16 bands from 100 Hz to 16 kHz, every
// 10 ms, in dB above a floor 40 dB under its loudest cell.
std::vector<std::vector<double>> Picture(const Pcm &e)
{
    const int size = 512, hop = (int)e.rate / 100, bands = 16;
    std::vector<std::vector<double>> frames;
    for (size_t at = 0; at < e.Frames(); at += hop) {
        std::vector<std::complex<double>> x(size);
        for (int i = 0; i < size; i++) {
            double v = at + i < e.Frames() ? e.At(at + i, 0) : 0;
            x[i] = v * (0.5 - 0.5 * std::cos(2 * Pi * i / size));
        }
        for (int i = 1, j = 0; i < size; i++) {   // radix-2 FFT in place
            int bit = size >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(x[i], x[j]);
        }
        for (int len = 2; len <= size; len <<= 1) {
            std::complex<double> w = std::polar(1.0, -2 * Pi / len);
            for (int i = 0; i < size; i += len) {
                std::complex<double> r = 1;
                for (int k = 0; k < len / 2; k++, r *= w) {
                    std::complex<double> u = x[i + k], v = x[i + k + len / 2] * r;
                    x[i + k] = u + v;
                    x[i + k + len / 2] = u - v;
                }
            }
        }
        std::vector<double> power(bands, 0.0);
        for (int b = 0; b < bands; b++) {
            int lo = (int)(100 * std::pow(160.0, (double)b / bands) * size / e.rate);
            int hi = std::max(lo + 1, (int)(100 * std::pow(160.0, (double)(b + 1) / bands) * size / e.rate));
            for (int k = lo; k < hi; k++)
                power[b] += std::norm(x[k]);
        }
        frames.push_back(power);
    }
    double top = 1e-30;
    for (auto &f : frames)
        for (double p : f)
            top = std::max(top, p);
    for (auto &f : frames)
        for (double &p : f)
            p = std::max(0.0, 10 * std::log10(std::max(p / top, 1e-30)) + 40);
    return frames;
}

// Pearson correlation of two pictures, the shorter padded with silence.
double Alike(const std::vector<std::vector<double>> &a, const std::vector<std::vector<double>> &b)
{
    size_t frames = std::max(a.size(), b.size()), bands = a[0].size();
    std::vector<double> x, y;
    for (size_t f = 0; f < frames; f++)
        for (size_t k = 0; k < bands; k++) {
            x.push_back(f < a.size() ? a[f][k] : 0);
            y.push_back(f < b.size() ? b[f][k] : 0);
        }
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); i++) {
        mx += x[i] / x.size();
        my += y[i] / y.size();
    }
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < x.size(); i++) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

TEST(EffectFiles, NoTwoPlayedEffectsSoundAlike)
{
    std::vector<std::vector<std::vector<double>>> pictures(EffectCount);
    for (int n = 0; n < EffectCount; n++) {
        Pcm e = ReadWav(DataFile("se%02d.wav", n));
        ASSERT_GT(e.Frames(), 0u) << "effect " << n;
        pictures[n] = Picture(e);
    }
    for (int a = 0; a < EffectCount; a++)
        for (int b = a + 1; b < EffectCount; b++)
            if (!IsSpare(a) && !IsSpare(b)) {
                EXPECT_LT(Alike(pictures[a], pictures[b]), 0.85) << "effects " << a << " and " << b;
            }
}

// The tools stop the build rather than make a loop that cannot join or an
// effect that clips.
TEST(SoundTools, RefuseALoopThatDoesNotSettleAndAnEffectThatWouldClip)
{
    struct Case { const char *what, *tool, *source, *out, *message; };
    const Case cases[] = {
        {"an echo that outlasts the body", "mkmusic",
         "loop 500\necho 2 0.95\ninstrument lead pulse echo=1\n"
         "pattern a 8\n  lead c5:8\nend\npattern b 8\n  lead e5:8\nend\nsong a | b\n",
         "out.ogg", "passes differ"},
        {"a sine pushed to -2 dBFS RMS", "mksfx", "effect 0 too loud\nloud -2\nsine len=0.1 freq=440\n",
         ".", "would peak"},
    };
    // Under the process's own working folder, so the shuffled one-process
    // runs never share it with this test run alone.
    std::string dir = MakeWorkDir("soundtools");
    ASSERT_FALSE(dir.empty());
    for (const Case &c : cases) {
        std::string src = dir + "/bad.txt", err = dir + "/err.txt";
        std::ofstream(src) << c.source;
        std::string cmd = std::string(QW_BUILD_DIR) + "/" + c.tool + " " + src + " " + dir + "/" + c.out + " 2>" + err;
        EXPECT_NE(std::system(cmd.c_str()), 0) << c.what;
        std::ifstream in(err);
        std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
    EXPECT_FALSE(std::ifstream(dir + "/out.ogg").good());
    EXPECT_FALSE(std::ifstream(dir + "/se00.wav").good());
}

}  // namespace
