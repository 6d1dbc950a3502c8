// SPDX-License-Identifier: MIT
// mksfx -- synthesises the sound effects from a text source.
//
//   mksfx SOURCE OUTDIR     writes OUTDIR/seNN.wav for every effect
//
// The source lists effects; each is a sum of layers (see assets/sfx/effects.sfx
// for the words). Every effect is scaled to its loudness, the RMS of its
// active part, with a limiter holding its peaks at PeakCeilingDb, and
// written as 16-bit mono WAV at 48 kHz.
#include "tools/data/synth.h"

#include <algorithm>

using namespace synth;

const int Rate = 48000;

const double PeakCeilingDb = -1.2;
// How far above the ceiling the limiter may take an effect's peaks down: a
// short sound limited harder than this loses its attack.
const double MostOver = 6.0;

struct Effect {
    int number = -1;
    std::string name;
    double loudDb = -16.0;
    std::vector<float> samples;
};

// RMS of the active part: the 10 ms windows (counted from the start) whose
// own RMS is within 20 dB of the loudest window's. The tests measure the
// files the same way.
static double ActiveRms(const std::vector<float> &s)
{
    const size_t win = Rate / 100;
    std::vector<double> power;
    for (size_t at = 0; at < s.size(); at += win) {
        double sum = 0;
        size_t end = std::min(s.size(), at + win);
        for (size_t i = at; i < end; i++)
            sum += (double)s[i] * s[i];
        power.push_back(sum / win);
    }
    double loudest = *std::max_element(power.begin(), power.end()), sum = 0;
    int n = 0;
    for (double p : power)
        if (p >= loudest * 0.01) {
            sum += p;
            n++;
        }
    return std::sqrt(sum / n);
}

static void AddLayer(Effect &e, const std::string &wave, const Params &p)
{
    double at = p.Num("at", 0), len = p.Num("len", 0.1);
    if (len <= 0 || len > 5)
        Fail(p.where, "len must be 0-5 s");
    double f0, f1, d0, d1;
    p.Range("freq", 440, f0, f1);
    p.Range("duty", 0.5, d0, d1);
    bool linear = p.Has("sweep") && p.values.at("sweep") == "lin";
    double attack = p.Num("attack", 0.002), decay = p.Num("decay", 0), release = p.Num("release", 0.01);
    double vol = p.Num("vol", 1.0), step = p.Num("step", 0.05);
    std::vector<double> arp = p.List("arp");
    std::vector<double> vib = p.List("vib");   // rate Hz, depth semitones
    std::vector<double> trem = p.List("trem"); // rate Hz, depth 0-1
    double lpHz = p.Num("lp", 0), hpHz = p.Num("hp", 0);
    double crush = p.Num("crush", 0);            // hold each value this many samples
    Noise noise((uint32_t)(e.number * 7919 + (int)(at * 1000) + (int)f0 * 31 + 17));
    OnePole lp, hp;
    lp.Set(lpHz, Rate);
    hp.Set(hpHz, Rate);

    int start = (int)std::lround(at * Rate), n = (int)std::lround(len * Rate);
    if ((int)e.samples.size() < start + n)
        e.samples.resize(start + n, 0.0f);
    double phase = 0, held = 0, heldFor = 0;
    double noiseValue = noise.Next();
    for (int i = 0; i < n; i++) {
        double t = (double)i / Rate, u = (double)i / n;
        double f = linear ? f0 + (f1 - f0) * u : f0 * std::pow(f1 / f0, u);
        if (!arp.empty())
            f *= std::pow(2.0, arp[(size_t)(t / step) % arp.size()] / 12.0);
        if (vib.size() >= 2)
            f *= std::pow(2.0, vib[1] / 12.0 * std::sin(2 * Pi * vib[0] * t));
        double dt = f / Rate;
        double duty = d0 + (d1 - d0) * u;
        double v;
        if (wave == "square")
            v = Pulse(phase, std::min(dt, 0.5), duty);
        else if (wave == "triangle")
            v = Triangle(phase);
        else if (wave == "saw")
            v = Saw(phase, std::min(dt, 0.5));
        else if (wave == "sine")
            v = std::sin(2 * Pi * phase);
        else if (wave == "noise") {
            // Sample-and-hold noise: its clock is the frequency, so a sweep
            // moves it from hiss to rumble like a console's noise channel.
            if (phase + dt >= 1.0)
                noiseValue = noise.Next();
            v = noiseValue;
        } else
            Fail(p.where, "unknown wave " + wave);
        phase += dt;
        phase -= std::floor(phase);

        if (crush >= 1) {
            if (heldFor <= 0) {
                held = v;
                heldFor = crush;
            }
            heldFor--;
            v = held;
        }
        if (lpHz > 0)
            v = lp.Low(v);
        if (hpHz > 0)
            v = hp.High(v);

        double env = 1.0;
        if (trem.size() >= 2)
            env = 1.0 - trem[1] * (0.5 - 0.5 * std::cos(2 * Pi * trem[0] * t));
        if (t < attack)
            env *= t / attack;
        else if (decay > 0)
            env *= std::exp(-decay * (t - attack));
        double tail = len - t;
        if (tail < release)
            env *= tail / release;
        e.samples[start + i] += (float)(v * env * vol);
    }
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mksfx SOURCE OUTDIR\n");
        return 2;
    }
    std::vector<std::string> lines = ReadLines(argv[1]);
    std::vector<Effect> effects;
    for (size_t ln = 0; ln < lines.size(); ln++) {
        std::string where = std::string(argv[1]) + ":" + std::to_string(ln + 1);
        std::vector<std::string> w = Words(lines[ln]);
        if (w.empty())
            continue;
        if (w[0] == "effect") {
            if (w.size() < 2)
                Fail(where, "effect needs a number");
            Effect e;
            e.number = std::atoi(w[1].c_str());
            for (size_t i = 2; i < w.size(); i++)
                e.name += (i > 2 ? " " : "") + w[i];
            effects.push_back(e);
            continue;
        }
        if (effects.empty())
            Fail(where, "a layer before the first effect");
        if (w[0] == "loud") {
            if (w.size() != 2)
                Fail(where, "loud needs one value in dBFS");
            effects.back().loudDb = std::strtod(w[1].c_str(), nullptr);
            continue;
        }
        AddLayer(effects.back(), w[0], ParseParams(w, 1, where));
    }
    for (Effect &e : effects) {
        if (e.number < 0 || e.number > 99 || e.samples.empty())
            Fail(argv[1], "effect " + std::to_string(e.number) + " is empty or misnumbered");
        double rms = ActiveRms(e.samples);
        if (rms <= 0)
            Fail(argv[1], "effect " + std::to_string(e.number) + " is silent");
        // Scaled to its loudness, then the limiter takes down what passes
        // the ceiling: a spiky effect ends a little under its loudness.
        double gain = std::pow(10.0, e.loudDb / 20.0) / rms;
        for (float &v : e.samples)
            v = (float)(v * gain);
        double over = 20 * std::log10(Peak(e.samples)) - PeakCeilingDb;
        Limit(e.samples, 1, Rate, PeakCeilingDb, 1.0, 10);
        if (over > MostOver) {
            char why[200];
            std::snprintf(why, sizeof why, "effect %d would peak at %+.1f dBFS, more than %.0f dB over the %.1f dBFS "
                          "the limiter holds: make it softer or less spiky", e.number, PeakCeilingDb + over,
                          MostOver, PeakCeilingDb);
            Fail(argv[1], why);
        }
        std::printf("effect %2d: %.1f dBFS, peaks limited from %+.1f dB over the ceiling\n", e.number,
                    20 * std::log10(ActiveRms(e.samples)), over);
    }
    for (const Effect &e : effects) {   // nothing is written unless all are sound
        char name[32];
        std::snprintf(name, sizeof name, "/se%02d.wav", e.number);
        WriteWav(std::string(argv[2]) + name, e.samples, 1, Rate);
    }
    return 0;
}
