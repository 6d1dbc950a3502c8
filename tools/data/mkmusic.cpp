// SPDX-License-Identifier: MIT
// mkmusic -- renders a music score to Ogg Vorbis.
//
//   mkmusic SCORE OUT.ogg [--wav MIX.wav] [--past-end AFTER.wav]
//
// A score (assets/music/*.score, whose header explains the words) names
// instruments, patterns of steps, and the song order. A looping score marks
// where its loop body starts with "|" in the song line; the step length is
// then fitted so the intro ends exactly at the loop point's sample, and the
// body in the file is the body as it sounds on its second and every later
// pass, so the end of the file runs on into the loop point without a seam.
// --wav writes the mix before encoding; --past-end writes a quarter second
// of what the music plays after the body's last sample, for the tests.
#include "tools/data/synth.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>

using namespace synth;

struct Instrument {
    std::string name, wave;
    Params p;
    bool drum = false;
};

struct Note {
    int instrument;
    double step, steps;     // start and length in steps
    std::vector<double> freqs;
    double accent;
};

struct Pattern {
    std::string name;
    int steps = 0;
    std::vector<Note> notes;   // steps relative to the pattern
};

struct Score {
    int rate = 48000;
    double tempo = 120;
    int stepsPerBeat = 4;
    int loopMs = 0;
    double peakDb = -2.0;
    double loudDb = 0;         // 0: normalise to peakDb; else the median level to reach
    double quality = 0.35;
    double echoSteps = 3, echoFeedback = 0.3;
    std::string title;
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<int> order;
    int loopIndex = -1;        // first pattern of the loop body in `order`
};

static double NoteFrequency(const std::string &tok, const std::string &where)
{
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};   // a b c d e f g
    if (tok.size() < 2)
        Fail(where, "bad note " + tok);
    char c = (char)std::tolower(tok[0]);
    if (c < 'a' || c > 'g')
        Fail(where, "bad note " + tok);
    int semis = base[c - 'a'];
    size_t i = 1;
    while (i < tok.size() && (tok[i] == '#' || tok[i] == 'b')) {
        semis += tok[i] == '#' ? 1 : -1;
        i++;
    }
    if (i >= tok.size() || !std::isdigit((unsigned char)tok[i]))
        Fail(where, "bad octave in " + tok);
    int octave = std::atoi(tok.c_str() + i);
    int midi = 12 * (octave + 1) + semis;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// "(a b)*3" becomes "a b a b a b"; groups may nest.
static std::string Expand(const std::string &s, size_t &at, const std::string &where)
{
    std::string out;
    while (at < s.size()) {
        char c = s[at];
        if (c == ')')
            return out;
        if (c != '(') {
            out += c;
            at++;
            continue;
        }
        at++;
        std::string inner = Expand(s, at, where);
        if (at >= s.size() || s[at] != ')')
            Fail(where, "unclosed (");
        at++;
        int times = 1;
        if (at < s.size() && s[at] == '*') {
            at++;
            times = std::atoi(s.c_str() + at);
            while (at < s.size() && std::isdigit((unsigned char)s[at]))
                at++;
        }
        for (int k = 0; k < times; k++)
            out += " " + inner + " ";
    }
    return out;
}

static int FindInstrument(const Score &sc, const std::string &name)
{
    for (size_t i = 0; i < sc.instruments.size(); i++)
        if (sc.instruments[i].name == name)
            return (int)i;
    return -1;
}

static void ParseChannel(Score &sc, Pattern &pat, const std::vector<std::string> &w, const std::string &where)
{
    int inst = FindInstrument(sc, w[0]);
    if (inst < 0)
        Fail(where, "unknown instrument " + w[0]);
    std::string rest;
    for (size_t i = 1; i < w.size(); i++)
        rest += w[i] + " ";
    size_t at = 0;
    std::string text = Expand(rest, at, where);
    if (at < rest.size())
        Fail(where, "unmatched )");
    double step = 0;
    if (sc.instruments[inst].drum) {
        // One character per step: x hit, X accent, o soft, . or - rest.
        for (char c : text) {
            if (c == ' ' || c == '|')
                continue;
            if (c == 'x' || c == 'X' || c == 'o')
                pat.notes.push_back({inst, step, 1, {}, c == 'X' ? 1.3 : c == 'o' ? 0.55 : 1.0});
            else if (c != '.' && c != '-')
                Fail(where, std::string("bad drum step ") + c);
            step++;
        }
    } else {
        // Words: NOTE[+NOTE...][:STEPS][!|?], r for a rest; a length holds
        // for the following words until another is given.
        std::stringstream ss(text);
        std::string tok;
        double len = 1;
        while (ss >> tok) {
            if (tok == "|")
                continue;
            double accent = 1.0;
            if (tok.back() == '!' || tok.back() == '?') {
                accent = tok.back() == '!' ? 1.3 : 0.6;
                tok.pop_back();
            }
            size_t colon = tok.find(':');
            if (colon != std::string::npos) {
                len = std::strtod(tok.c_str() + colon + 1, nullptr);
                if (len <= 0)
                    Fail(where, "bad length in " + tok);
                tok = tok.substr(0, colon);
            }
            if (tok != "r") {
                Note n{inst, step, len, {}, accent};
                std::stringstream parts(tok);
                std::string one;
                while (std::getline(parts, one, '+'))
                    n.freqs.push_back(NoteFrequency(one, where));
                pat.notes.push_back(n);
            }
            step += len;
        }
    }
    if (std::fabs(step - pat.steps) > 1e-9)
        Fail(where, "line lasts " + std::to_string(step) + " steps, pattern " + pat.name + " has " +
                        std::to_string(pat.steps));
}

static Score ParseScore(const std::string &path)
{
    Score sc;
    std::vector<std::string> lines = ReadLines(path);
    Pattern *open = nullptr;
    for (size_t ln = 0; ln < lines.size(); ln++) {
        std::string where = path + ":" + std::to_string(ln + 1);
        std::vector<std::string> w = Words(lines[ln]);
        if (w.empty())
            continue;
        const std::string &k = w[0];
        if (open) {
            if (k == "end")
                open = nullptr;
            else
                ParseChannel(sc, *open, w, where);
            continue;
        }
        auto need = [&](size_t n) {
            if (w.size() < n)
                Fail(where, k + " needs more values");
        };
        if (k == "title") {
            for (size_t i = 1; i < w.size(); i++)
                sc.title += (i > 1 ? " " : "") + w[i];
        } else if (k == "rate") {
            need(2);
            sc.rate = std::atoi(w[1].c_str());
        } else if (k == "tempo") {
            need(2);
            sc.tempo = std::strtod(w[1].c_str(), nullptr);
        } else if (k == "steps") {
            need(2);
            sc.stepsPerBeat = std::atoi(w[1].c_str());
        } else if (k == "loop") {
            need(2);
            sc.loopMs = std::atoi(w[1].c_str());
        } else if (k == "peak") {
            need(2);
            sc.peakDb = std::strtod(w[1].c_str(), nullptr);
        } else if (k == "loud") {
            need(2);
            sc.loudDb = std::strtod(w[1].c_str(), nullptr);
            if (sc.loudDb >= 0)
                Fail(where, "loud is a level in dBFS, below 0");
        } else if (k == "quality") {
            need(2);
            sc.quality = std::strtod(w[1].c_str(), nullptr);
        } else if (k == "echo") {
            need(3);
            sc.echoSteps = std::strtod(w[1].c_str(), nullptr);
            sc.echoFeedback = std::strtod(w[2].c_str(), nullptr);
        } else if (k == "instrument") {
            need(3);
            Instrument in{w[1], w[2], ParseParams(w, 3, where), false};
            static const char *drums[] = {"kick", "snare", "hat", "ohat", "crash", "tom", "clap"};
            for (const char *d : drums)
                in.drum |= in.wave == d;
            static const char *tones[] = {"pulse", "triangle", "saw", "sine", "noise"};
            bool known = in.drum;
            for (const char *t : tones)
                known |= in.wave == t;
            if (!known)
                Fail(where, "unknown wave " + in.wave);
            sc.instruments.push_back(in);
        } else if (k == "pattern") {
            need(3);
            sc.patterns.push_back({w[1], std::atoi(w[2].c_str()), {}});
            if (sc.patterns.back().steps <= 0)
                Fail(where, "a pattern needs a length in steps");
            open = &sc.patterns.back();
        } else if (k == "song") {
            for (size_t i = 1; i < w.size(); i++) {
                if (w[i] == "|") {
                    sc.loopIndex = (int)sc.order.size();
                    continue;
                }
                int found = -1;
                for (size_t p = 0; p < sc.patterns.size(); p++)
                    if (sc.patterns[p].name == w[i])
                        found = (int)p;
                if (found < 0)
                    Fail(where, "unknown pattern " + w[i]);
                sc.order.push_back(found);
            }
        } else {
            Fail(where, "unknown word " + k);
        }
    }
    if (open)
        Fail(path, "pattern " + open->name + " has no end");
    if (sc.order.empty())
        Fail(path, "no song line");
    if ((sc.loopMs > 0) != (sc.loopIndex > 0))
        Fail(path, "a loop needs both \"loop MS\" and a \"|\" after the intro in the song line");
    return sc;
}

// ---------------------------------------------------------------------------
// Voices.

static void RenderDrum(const std::string &kind, const Params &p, double accent, int rate, uint32_t seed,
                       std::vector<float> &out, double pan, std::vector<float> *send, double sendLevel,
                       size_t start)
{
    Noise noise(seed);
    OnePole lp, hp, lp2;
    double vol = p.Num("vol", 0.5) * accent;
    double len = kind == "kick" ? 0.32 : kind == "snare" || kind == "clap" ? 0.22 : kind == "hat" ? 0.06
               : kind == "ohat" ? 0.3 : kind == "tom" ? 0.3 : 1.2;
    len = p.Num("len", len);
    double tune = p.Num("freq", kind == "tom" ? 140 : 180);
    lp.Set(kind == "snare" ? 7000 : kind == "clap" ? 5000 : 12000, rate);
    hp.Set(kind == "hat" || kind == "ohat" || kind == "crash" ? 6500 : kind == "snare" ? 900 : 600, rate);
    double l = std::cos((pan + 1) * Pi / 4) * std::sqrt(2.0), r = std::sin((pan + 1) * Pi / 4) * std::sqrt(2.0);
    int n = (int)(len * rate);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        double t = (double)i / rate, v = 0;
        if (kind == "kick") {
            double f = 48 + 120 * std::exp(-t * 35);
            phase += f / rate;
            v = std::sin(2 * Pi * phase) * std::exp(-t * 9) + lp.Low(noise.Next()) * std::exp(-t * 300) * 0.4;
        } else if (kind == "tom") {
            double f = tune * (1 + 0.6 * std::exp(-t * 25));
            phase += f / rate;
            v = Triangle(phase - std::floor(phase)) * std::exp(-t * 11);
        } else if (kind == "snare") {
            phase += tune * (1 + 0.3 * std::exp(-t * 40)) / rate;
            v = hp.High(lp.Low(noise.Next())) * std::exp(-t * 17) * 0.9 +
                Triangle(phase - std::floor(phase)) * std::exp(-t * 30) * 0.5;
        } else if (kind == "clap") {
            double env = std::exp(-t * 22) + (t < 0.03 ? 0.6 * std::exp(-std::fmod(t, 0.01) * 300) : 0);
            v = hp.High(lp.Low(noise.Next())) * env;
        } else {
            double decay = kind == "hat" ? 70 : kind == "ohat" ? 14 : 3.5;
            v = hp.High(noise.Next()) * std::exp(-t * decay);
        }
        double tail = len - t;
        if (tail < 0.005)
            v *= tail / 0.005;
        v *= vol;
        size_t at = start + (size_t)i;
        if (at >= out.size() / 2)
            break;
        out[at * 2] += (float)(v * l);
        out[at * 2 + 1] += (float)(v * r);
        if (send)
            (*send)[at] += (float)(v * sendLevel);
    }
}

static void RenderTone(const Instrument &in, const Note &note, double spt, int rate, std::vector<float> &out,
                       std::vector<float> &send, size_t start, size_t gateLen, uint32_t seed)
{
    const Params &p = in.p;
    double vol = p.Num("vol", 0.3) * note.accent / std::sqrt((double)note.freqs.size());
    double attack = p.Num("attack", 0.005), decay = p.Num("decay", 0.2), sustain = p.Num("sustain", 0.7);
    double release = p.Num("release", 0.05);
    double duty = p.Num("duty", 0.5), pan = p.Num("pan", 0), echo = p.Num("echo", 0);
    std::vector<double> vib = p.List("vib");     // rate, semitones, delay s
    std::vector<double> pwm = p.List("pwm");     // rate, depth
    double arp = p.Num("arp", 0);                // seconds per chord note; 0 plays them together
    double octave = p.Num("octave", 0);
    double lpHz = p.Num("lp", 0);
    double drop = p.Num("drop", 0);              // semitones of pitch fall over the note (for plucks)
    double gate = gateLen / (double)rate;
    double l = std::cos((pan + 1) * Pi / 4) * std::sqrt(2.0), r = std::sin((pan + 1) * Pi / 4) * std::sqrt(2.0);
    (void)spt;
    size_t n = gateLen + (size_t)(release * rate);
    size_t voices = arp > 0 ? 1 : note.freqs.size();
    std::vector<double> phase(note.freqs.size(), 0.0);
    OnePole lp;
    lp.Set(lpHz, rate);
    Noise noise(seed);
    double noiseValue = 0;
    double relLevel = -1;
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / rate;
        double env;
        if (t < attack)
            env = t / attack;
        else
            env = sustain + (1 - sustain) * std::exp(-(t - attack) / std::max(decay, 1e-4));
        if (i >= gateLen) {
            if (relLevel < 0)
                relLevel = env;
            env = relLevel * (1.0 - (double)(i - gateLen) / (n - gateLen));
        }
        double semis = octave * 12 - drop * std::min(1.0, t / std::max(gate, 1e-3));
        if (vib.size() >= 2 && t > (vib.size() > 2 ? vib[2] : 0))
            semis += vib[1] * std::sin(2 * Pi * vib[0] * (t - (vib.size() > 2 ? vib[2] : 0)));
        double mul = std::pow(2.0, semis / 12.0);
        double d = duty;
        if (pwm.size() >= 2)
            d = std::clamp(duty + pwm[1] * std::sin(2 * Pi * pwm[0] * t), 0.05, 0.95);
        double v = 0;
        for (size_t k = 0; k < voices; k++) {
            size_t which = arp > 0 ? (size_t)(t / arp) % note.freqs.size() : k;
            double f = note.freqs[which] * mul, dt = f / rate;
            double &ph = phase[which];
            if (in.wave == "pulse")
                v += Pulse(ph, std::min(dt, 0.5), d);
            else if (in.wave == "triangle")
                v += Triangle(ph);
            else if (in.wave == "saw")
                v += Saw(ph, std::min(dt, 0.5));
            else if (in.wave == "sine")
                v += std::sin(2 * Pi * ph);
            else {
                if (ph + dt >= 1.0)
                    noiseValue = noise.Next();
                v += noiseValue;
            }
            ph += dt;
            ph -= std::floor(ph);
        }
        if (lpHz > 0)
            v = lp.Low(v);
        v *= env * vol;
        size_t at = start + i;
        if (at >= out.size() / 2)
            break;
        out[at * 2] += (float)(v * l);
        out[at * 2 + 1] += (float)(v * r);
        if (echo > 0)
            send[at] += (float)(v * echo);
    }
}

// One noise seed per instrument and accent: every hit of a drum is the same
// sound, as from a drum machine, so two bars that end alike ring alike past
// their end, and every pass of the loop body is the same.
static uint32_t NoteSeed(int instrument, double accent)
{
    uint32_t h = (uint32_t)(instrument + 1) * 2654435761u ^ (uint32_t)std::lround(accent * 100) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

struct Timing {
    double spt;               // samples per step
    std::vector<double> startStep;
    double introSteps;        // the whole song when it does not loop
    int64_t introLen, bodyLen;
};

// The song as a band would play it: the intro once, then the body `passes`
// times, each pass exactly bodyLen samples after the one before, then
// `tail` samples for what still rings. Once the intro has died away, every
// pass of the body sounds the same as the last.
static std::vector<float> Perform(const Score &sc, const Timing &tm, int passes, size_t tail)
{
    size_t total = (size_t)(tm.introLen + passes * tm.bodyLen) + tail;
    std::vector<float> mix(total * 2, 0.0f), send(total, 0.0f);
    for (size_t i = 0; i < sc.order.size(); i++) {
        const Pattern &pat = sc.patterns[sc.order[i]];
        bool body = sc.loopIndex >= 0 && (int)i >= sc.loopIndex;
        double s0 = tm.startStep[i] - (body ? tm.introSteps : 0);
        for (int pass = 0; pass < (body ? passes : 1); pass++) {
            int64_t origin = body ? tm.introLen + pass * tm.bodyLen : 0;
            for (const Note &note : pat.notes) {
                const Instrument &in = sc.instruments[note.instrument];
                size_t start = (size_t)(origin + std::llround((s0 + note.step) * tm.spt));
                size_t end = (size_t)(origin + std::llround((s0 + note.step + note.steps) * tm.spt));
                uint32_t seed = NoteSeed(note.instrument, note.accent);
                if (in.drum) {
                    RenderDrum(in.wave, in.p, note.accent, sc.rate, seed, mix, in.p.Num("pan", 0), &send,
                               in.p.Num("echo", 0), start);
                } else {
                    double gate = in.p.Num("gate", 0.92);
                    size_t gateLen = (size_t)std::max<double>(1.0, (end - start) * gate);
                    RenderTone(in, note, tm.spt, sc.rate, mix, send, start, gateLen, seed);
                }
            }
        }
    }
    // Ping-pong echo of what the instruments sent.
    size_t delay = (size_t)std::llround(sc.echoSteps * tm.spt);
    if (delay > 0) {
        std::vector<float> el(send.size(), 0.0f), er(send.size(), 0.0f);
        float fb = (float)sc.echoFeedback;
        for (size_t i = delay; i < send.size(); i++) {
            el[i] = send[i - delay] + fb * er[i - delay];
            er[i] = fb * el[i - delay];
            mix[i * 2] += el[i];
            mix[i * 2 + 1] += er[i];
        }
    }
    return mix;
}

// The loudest sample of an Ogg file as a player decodes it, in dBFS.
static double DecodedPeakDb(const char *path)
{
    OggVorbis_File vf;
    if (ov_fopen(path, &vf) != 0)
        Fail(path, "cannot decode what was just written");
    float **pcm;
    int section;
    long got;
    double peak = 0;
    while ((got = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
        for (int c = 0; c < ov_info(&vf, -1)->channels; c++)
            for (long i = 0; i < got; i++)
                peak = std::fmax(peak, std::fabs(pcm[c][i]));
    ov_clear(&vf);
    return 20 * std::log10(std::max(peak, 1e-9));
}

static std::vector<float> Slice(const std::vector<float> &s, int64_t from, int64_t frames)
{
    return std::vector<float>(s.begin() + from * 2, s.begin() + (from + frames) * 2);
}

// Mastering. The whole performance is raised until the median level of
// its first `measured` frames is `loudDb`. On the way a compressor takes
// what rises more than CompressAbove over that down at CompressRatio, a
// soft clipper bends the tips from ClipKnee under `ceilingDb`, and a
// limiter holds whatever is left at that ceiling. The build stops when the
// peaks would stand more than MostOver above the score's `peakDb` before
// they are bent: the score asks for more than its music can give without
// sounding crushed. Returns how far over they stood.
const double CompressAbove = 2, CompressRatio = 2, ClipKnee = 6, LimitReleaseMs = 50, MostOver = 8;

static double Master(std::vector<float> &s, size_t measured, int rate, double loudDb, double ceilingDb,
                     double peakDb, const std::string &where)
{
    std::vector<float> part(s.begin(), s.begin() + (std::ptrdiff_t)std::min(s.size(), measured * 2));
    double gain = std::pow(10.0, (loudDb - MedianLevel(part, 2, rate)) / 20.0);
    for (int pass = 0; pass < 10; pass++) {
        std::vector<float> trial(part);
        for (float &v : trial)
            v = (float)(v * gain);
        Compress(trial, 2, rate, loudDb + CompressAbove, CompressRatio);
        SoftClip(trial, ceilingDb - ClipKnee, ceilingDb);
        Limit(trial, 2, rate, ceilingDb, 1.5, LimitReleaseMs);
        double miss = loudDb - MedianLevel(trial, 2, rate);
        if (std::fabs(miss) < 0.05)
            break;
        gain *= std::pow(10.0, miss / 20.0);
    }
    for (float &v : s)
        v = (float)(v * gain);
    Compress(s, 2, rate, loudDb + CompressAbove, CompressRatio);
    double over = 20 * std::log10(std::max(Peak(s), 1e-9)) - peakDb;
    if (over > MostOver) {
        char why[160];
        std::snprintf(why, sizeof why, "at %.1f dBFS its peaks would stand %.1f dB over the ceiling, more than %.0f: "
                      "lower loud", loudDb, over, MostOver);
        Fail(where, why);
    }
    SoftClip(s, ceilingDb - ClipKnee, ceilingDb);
    Limit(s, 2, rate, ceilingDb, 1.5, LimitReleaseMs);
    return over;
}

int main(int argc, char **argv)
{
    std::string wavOut, pastOut;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--wav")
            wavOut = argv[i + 1];
        else if (std::string(argv[i]) == "--past-end")
            pastOut = argv[i + 1];
        else
            argc = 0;
    }
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: mkmusic SCORE OUT.ogg [--wav MIX.wav] [--past-end AFTER.wav]\n");
        return 2;
    }
    Score sc = ParseScore(argv[1]);
    const int rate = sc.rate;

    Timing tm;
    double steps = 0;
    tm.introSteps = -1;
    for (size_t i = 0; i < sc.order.size(); i++) {
        if ((int)i == sc.loopIndex)
            tm.introSteps = steps;
        tm.startStep.push_back(steps);
        steps += sc.patterns[sc.order[i]].steps;
    }
    bool loops = sc.loopMs > 0;
    if (!loops)
        tm.introSteps = steps;
    if (loops && steps <= tm.introSteps)
        Fail(argv[1], "the loop body is empty");
    // Samples per step: from the tempo, or fitted so the intro ends at the
    // loop point's sample exactly as the player computes it.
    int64_t loopSample = (int64_t)sc.loopMs * rate / 1000;
    tm.spt = rate * 60.0 / (sc.tempo * sc.stepsPerBeat);
    if (loops)
        tm.spt = (double)loopSample / tm.introSteps;
    tm.introLen = std::llround(tm.introSteps * tm.spt);
    tm.bodyLen = loops ? std::llround((steps - tm.introSteps) * tm.spt) : 0;
    size_t tail = (size_t)(3.0 * rate);

    // The performance, unmastered: for a looping track the intro and the
    // body three times over, else the song and what rings after it.
    std::vector<float> play;
    const int64_t L = tm.introLen, B = tm.bodyLen;
    if (loops) {
        // The file is the intro and the second pass: what every pass sounds
        // like once the intro's own tails are gone, so the file's end runs
        // into its loop point as pass two runs into pass three. The intro's
        // last moments cross over into the end of that pass, so the first
        // way into the body is the same join.
        if (tm.introLen != loopSample)
            Fail(argv[1], "the intro does not end on the loop point");
        play = Perform(sc, tm, 3, tail);
        double worst = 0;
        for (int64_t i = 0; i < B * 2; i++)
            worst = std::fmax(worst, std::fabs(play[(L + 2 * B) * 2 + i] - play[(L + B) * 2 + i]));
        if (worst > 1e-4 * Peak(play))
            Fail(argv[1], "the body's passes differ: something rings for longer than the whole body");
    } else {
        play = Perform(sc, tm, 0, tail);
        size_t length = (size_t)tm.introLen, last = length;
        for (size_t i = length; i < length + tail; i++)
            if (std::fabs(play[i * 2]) > 1e-4f || std::fabs(play[i * 2 + 1]) > 1e-4f)
                last = i + 1;
        play.resize(last * 2);
        size_t fade = std::min<size_t>(last, (size_t)(0.02 * rate));
        for (size_t i = 0; i < fade; i++) {
            float g = (float)i / fade;
            play[(last - 1 - i) * 2] *= g;
            play[(last - 1 - i) * 2 + 1] *= g;
        }
    }
    if (sc.loudDb < 0 && MedianLevel(play, 2, rate) < -100)
        Fail(argv[1], "mostly silence: loud has nothing to measure");

    // Mastered as played, before the file is cut out of it: the limiter
    // treats every pass alike, so the passes stay alike. The codec rounds
    // a bent peak up again, so the file is decoded, and made again under a
    // lower ceiling until its decoded peak is under the score's.
    std::vector<float> mix, after;
    double over = 0, ceiling = sc.peakDb, decoded = 0;
    for (int round = 0;; round++) {
        std::vector<float> done = play;
        if (sc.loudDb < 0) {
            over = Master(done, (size_t)(loops ? L + B : (int64_t)done.size() / 2), rate, sc.loudDb, ceiling,
                          sc.peakDb, argv[1]);
        } else {
            double gain = Peak(done) > 0 ? std::pow(10.0, ceiling / 20.0) / Peak(done) : 1.0;
            for (float &v : done)
                v = (float)(v * gain);
        }
        if (loops) {
            mix = Slice(done, 0, L);
            std::vector<float> second = Slice(done, L + B, B);
            mix.insert(mix.end(), second.begin(), second.end());
            const int64_t cross = std::min<int64_t>(L, (int64_t)(0.05 * rate));
            for (int64_t k = 0; k < cross; k++) {
                float w = (float)(0.5 - 0.5 * std::cos(Pi * (double)(k + 1) / (double)cross));
                for (int c = 0; c < 2; c++) {
                    float &v = mix[(L - cross + k) * 2 + c];
                    v += w * (done[(L + 2 * B - cross + k) * 2 + c] - v);
                }
            }
            after = Slice(done, L + 2 * B, std::min<int64_t>(B, rate / 4));
        } else {
            mix = done;
        }
        WriteOgg(argv[2], mix, rate, (float)sc.quality, sc.title, after);
        decoded = DecodedPeakDb(argv[2]);
        if (decoded <= sc.peakDb + 0.05 || round == 5)
            break;
        ceiling -= decoded - sc.peakDb + 0.1;
    }
    if (decoded > sc.peakDb + 0.05)
        Fail(argv[1], "the codec keeps rounding its peaks over the ceiling");
    if (!wavOut.empty())
        WriteWav(wavOut, mix, 2, rate);
    if (!pastOut.empty()) {
        if (!loops)
            Fail(argv[1], "--past-end needs a looping track");
        WriteWav(pastOut, after, 2, rate);
    }
    std::printf("%s: %.2f s, %.1f bpm, median %.1f dBFS, decoded peak %.1f dBFS (peaks bent from %.1f dB "
                "over it, under a ceiling of %.1f)%s\n", argv[2], (double)(mix.size() / 2) / rate, rate * 60.0 / (tm.spt * sc.stepsPerBeat),
                MedianLevel(mix, 2, rate), decoded, over, ceiling,
                loops ? (", loop at sample " + std::to_string(loopSample)).c_str() : "");
    return 0;
}
