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
    const double softest = -14, loudest = -5;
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

// The median RMS of a track's 100 ms windows, both channels, in dBFS: how
// loud it sounds most of the time.
double MedianLevel(const Pcm &p)
{
    const size_t win = (size_t)p.rate / 10;
    std::vector<double> levels;
    for (size_t at = 0; at + win <= p.Frames(); at += win) {
        double sum = 0;
        for (size_t i = at; i < at + win; i++)
            for (int ch = 0; ch < p.channels; ch++)
                sum += std::pow(p.At(i, ch) / 32768.0, 2);
        levels.push_back(10 * std::log10(std::max(sum / (win * p.channels), 1e-20)));
    }
    if (levels.empty())
        return -200;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

double PeakDb(const Pcm &p)
{
    int peak = 0;
    for (int16_t v : p.samples)
        peak = std::max(peak, std::abs((int)v));
    return Db(peak / 32768.0);
}

// The game plays every track and effect at the same -10 dB, so what the
// files hold is the mix: each track's median level and peak, as decoded.
TEST(MusicFiles, EachTrackIsMasteredToItsLevelWithoutClipping)
{
    const struct { int track; double low, high; } rows[] = {
        {TrackWorld, -10.0, -9.0},
        {TrackLevel, -10.0, -9.0},
        {TrackBoss, -10.5, -9.5},   // a fight adds its effects
        {TrackGameOver, -10.0, -9.0},
        {TrackBossBeaten, -10.0, -9.0},
    };
    for (const auto &r : rows) {
        Pcm file = DecodeOgg(DataFile("qdbgm%02d.ogg", r.track));
        ASSERT_EQ(file.channels, 2) << "track " << r.track;
        double level = MedianLevel(file);
        EXPECT_GE(level, r.low) << "track " << r.track;
        EXPECT_LE(level, r.high) << "track " << r.track;
        EXPECT_LE(PeakDb(file), -0.5) << "track " << r.track << ": the codec's overshoot comes near full scale";
    }
}

// The loudest 60 ms of an effect, in dBFS: how its onset sounds.
double Onset(const Pcm &e)
{
    const size_t win = (size_t)e.rate * 60 / 1000, hop = (size_t)e.rate / 1000;
    double best = 0;
    for (size_t at = 0; at == 0 || at + win <= e.Frames(); at += hop) {
        double sum = 0;
        for (size_t i = at; i < std::min(e.Frames(), at + win); i++)
            sum += std::pow(e.At(i, 0) / 32768.0, 2);
        best = std::max(best, sum / win);
    }
    return 10 * std::log10(std::max(best, 1e-20));
}

TEST(MixBalance, TheShotStandsOverTheMusicOfEveryPlaceItIsFiredIn)
{
    Pcm shot = ReadWav(DataFile("se%02d.wav", SoundShot));
    ASSERT_GT(shot.Frames(), 0u);
    for (int t : {TrackWorld, TrackLevel, TrackBoss}) {
        Pcm music = DecodeOgg(DataFile("qdbgm%02d.ogg", t));
        ASSERT_GT(music.Frames(), 0u) << "track " << t;
        EXPECT_GE(Onset(shot), MedianLevel(music) + 3.0) << "the shot is masked by track " << t;
    }
}

// How much of a stretch of a track lies on each of the twelve pitch
// classes (0 = C), from C2 to C7, both channels summed; the shares add to 1.
std::vector<double> PitchClasses(const Pcm &p, double from, double to)
{
    size_t a = (size_t)(from * p.rate), b = std::min(p.Frames(), (size_t)(to * p.rate));
    std::vector<double> x;
    for (size_t i = a; i < b; i++) {
        double w = 0.5 - 0.5 * std::cos(2 * Pi * (double)(i - a) / (double)(b - a));
        x.push_back(w * (p.At(i, 0) + p.At(i, 1)));
    }
    std::vector<double> share(12, 0.0);
    double total = 0;
    for (int midi = 36; midi <= 96; midi++) {
        double f = 440.0 * std::pow(2.0, (midi - 69) / 12.0), k = 2 * std::cos(2 * Pi * f / p.rate);
        double s1 = 0, s2 = 0;   // Goertzel
        for (double v : x) {
            double s0 = v + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        share[midi % 12] += power;
        total += power;
    }
    for (double &v : share)
        v /= std::max(total, 1e-30);
    return share;
}

// In the field only the victory piece's first 0.7 s are heard before the
// level's music comes back over it, so they must make a whole phrase: the
// dominant, then the tonic chord ringing on to the end of that part.
TEST(MusicFiles, TheVictoryPieceCadencesWithinWhatIsHeard)
{
    Pcm file = DecodeOgg(DataFile("qdbgm%02d.ogg", TrackBossBeaten));
    ASSERT_EQ(file.channels, 2);
    ASSERT_GT(file.Frames(), (size_t)file.rate);
    const int C = 0, D = 2, E = 4, G = 7, B = 11;
    std::vector<double> dominant = PitchClasses(file, 0.16, 0.30), tonic = PitchClasses(file, 0.40, 0.70);
    // (The snare's tone, near F#, takes a share of the first part.)
    EXPECT_GT(dominant[G] + dominant[B] + dominant[D], 0.4) << "no dominant chord before the landing";
    EXPECT_LT(dominant[C] + dominant[E], 0.1) << "the tonic chord sounds before the landing";
    EXPECT_GT(tonic[C] + tonic[E] + tonic[G], 0.8) << "what is heard does not end on the tonic chord";
    EXPECT_EQ(std::max_element(tonic.begin(), tonic.end()) - tonic.begin(), C);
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

// The tools stop the build rather than make a loop that cannot join, or an
// effect or a track that only heavy limiting would keep from clipping.
TEST(SoundTools, RefuseALoopThatDoesNotSettleAndAnEffectThatWouldClip)
{
    struct Case { const char *what, *tool, *source, *out, *message; };
    const Case cases[] = {
        {"an echo that outlasts the body", "mkmusic",
         "loop 500\necho 2 0.95\ninstrument lead pulse echo=1\n"
         "pattern a 8\n  lead c5:8\nend\npattern b 8\n  lead e5:8\nend\nsong a | b\n",
         "out.ogg", "passes differ"},
        {"a sine pushed to +6 dBFS RMS", "mksfx", "effect 0 too loud\nloud 6\nsine len=0.1 freq=440\n",
         ".", "would peak"},
        {"a saw chord pushed to -1 dBFS", "mkmusic",
         "loud -1\ninstrument lead saw vol=0.3\npattern a 16\n  lead c4+e4+g4+c5:16\nend\nsong a\n",
         "out.ogg", "over the ceiling"},
        {"a track of silence made loud", "mkmusic",
         "loud -9\ninstrument lead saw vol=0\npattern a 16\n  lead c4:16\nend\nsong a\n",
         "out.ogg", "mostly silence"},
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
