// SPDX-License-Identifier: MIT
// soak.cpp -- plays the real program headless for many frames of seeded
// random input, steered into every part of the game by the scenarios of
// tests/soak/LIST, and fails on the first run that does not end cleanly:
// a sanitizer's report, any other line on stderr, a crash, an exit status
// other than the game's for where it ended (-1 with the window closed in
// the title or the key configuration, 0 otherwise), or a scenario whose
// steering no longer leads where its line says. For the boss fights it
// prints the share of their check points (one each 60 polls) after the
// steering that found the fight still on.
//
//   soak [--frames N] [--seed S] [--jobs J] [--only NAME] [--game FILE]
//        [--list FILE] [--work DIR]
//
// N frames (default 50000) are shared out by the scenarios' weights and
// played in runs of at most 25000 frames; the runs of one seed are always
// the same. Each run is kept in WORK/NAME/RUN/ until it has passed; a
// failing one stays, with the command that plays it again. WORK is
// build/soakwork unless given.
//
// The random input holds a button word for a while, sometimes lets go of
// everything for a poll or two (the menus only see presses after a poll
// with nothing held), enters spells with MAGIC, and opens the pause menu
// now and then. Escape is never pressed: it would only end the run.
#include "save/save.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

struct Scenario {
    std::string name;
    int weight = 1;
    std::string state;                   // path, or empty: the title
    std::vector<std::pair<std::string, std::string>> overrides;   // KEY=VALUE over the state file
    bool fight = false;                  // a boss fight: the share of polls in it is counted
    std::string save;                    // the record's fields, or empty
    std::string steering;                // replay text
    std::vector<std::pair<std::string, std::string>> expect;
    int line = 0;
};

static std::string ListFile = QW_SOURCE_DIR "/tests/soak/LIST";
static std::string Game = QW_GAME;
static std::string Work = QW_BUILD_DIR "/soakwork";
static std::mutex Say;

static std::string Trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

static std::vector<std::string> Split(const std::string &s, char by)
{
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, by))
        out.push_back(Trim(part));
    return out;
}

[[noreturn]] static void Refuse(const std::string &where, const std::string &what)
{
    std::fprintf(stderr, "soak: %s: %s\n", where.c_str(), what.c_str());
    std::exit(2);
}

// "@FILE:POLLS": the first POLLS polls of a replay of this folder (or of
// one beside it), without its comments and check points, which the random
// input after them would not match. POLLS may be "start" or "end", the
// polls of the "# fight START END" line of the boss replays.
static std::string SteeringFrom(const std::string &where, const fs::path &dir, const std::string &steer)
{
    size_t colon = steer.rfind(':');
    if (colon == std::string::npos)
        Refuse(where, "expected @FILE:POLLS");
    fs::path file = dir / steer.substr(0, colon);
    std::string polls = steer.substr(colon + 1);
    std::ifstream in(file);
    if (!in)
        Refuse(where, "no replay " + file.string());
    std::vector<std::string> lines;
    long long limit = -1;
    for (std::string line; std::getline(in, line);) {
        long long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "# fight %lld %lld", &start, &end) == 2 && (polls == "start" || polls == "end"))
            limit = polls == "start" ? start : end;
        if (!line.empty() && line[0] != '#')
            lines.push_back(line.substr(0, line.find('#')));
    }
    if (polls != "start" && polls != "end")
        limit = std::atoll(polls.c_str());
    if (limit < 1)
        Refuse(where, "no number of polls in " + steer);
    std::string out;
    long long taken = 0;
    for (const std::string &line : lines) {
        long long count = 0;
        char word[64];
        if (std::sscanf(line.c_str(), "%lld %63s", &count, word) != 2)
            continue;
        count = std::min(count, limit - taken);
        if (count <= 0)
            break;
        out += std::to_string(count) + " " + word + "\n";
        taken += count;
    }
    return out;
}

static std::vector<Scenario> ReadList()
{
    std::ifstream in(ListFile);
    if (!in)
        Refuse(ListFile, "cannot read it");
    std::vector<Scenario> list;
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        n++;
        std::string where = ListFile + ":" + std::to_string(n);
        if (Trim(text).empty() || Trim(text)[0] == '#')
            continue;
        std::vector<std::string> col = Split(text, '|');
        if (col.size() != 5)
            Refuse(where, "expected NAME WEIGHT | STATE | SAVE | STEERING | EXPECT");
        Scenario s;
        s.line = n;
        std::stringstream head(col[0]);
        if (!(head >> s.name >> s.weight) || s.weight < 1)
            Refuse(where, "expected a name and a weight of 1 or more");
        fs::path dir = fs::path(ListFile).parent_path();
        if (col[1] != "-") {
            std::vector<std::string> state = Split(col[1], ' ');
            s.state = (dir / state[0]).string();
            if (!fs::is_regular_file(s.state))
                Refuse(where, "no state file " + s.state);
            for (size_t i = 1; i < state.size(); i++) {
                size_t eq = state[i].find('=');
                if (state[i].empty())
                    continue;
                if (eq == std::string::npos)
                    Refuse(where, "expected KEY=VALUE after the state file, found " + state[i]);
                s.overrides.push_back({state[i].substr(0, eq), state[i].substr(eq + 1)});
            }
        }
        if (col[2] != "-")
            s.save = col[2];
        if (col[3].size() > 1 && col[3][0] == '@')
            s.steering = SteeringFrom(where, dir, col[3].substr(1));
        else if (col[3] != "-")
            for (const std::string &line : Split(col[3], ';'))
                s.steering += line + "\n";
        for (const std::string &e : Split(col[4], ' ')) {
            size_t eq = e.find('=');
            if (e.empty())
                continue;
            if (eq == std::string::npos)
                Refuse(where, "expected KEY=VALUE, found " + e);
            s.expect.push_back({e.substr(0, eq), e.substr(eq + 1)});
            s.fight |= e.substr(0, eq) == "BossFight" && e.substr(eq + 1) != "0";
        }
        list.push_back(s);
    }
    if (list.empty())
        Refuse(ListFile, "no scenarios");
    return list;
}

// --- save files, laid out by the game's own table ---------------------------

static const SaveField *FieldNamed(const std::string &name)
{
    for (int i = 0; i < SaveFieldCount; i++)
        if (name == SaveFields[i].saved.name)
            return &SaveFields[i];
    return nullptr;
}

// A new save (the defaults LoadSave writes), with KEY=V or KEY=V,V,... of
// the record's fields over it.
static std::string MakeSave(const Scenario &s)
{
    std::string b(SaveRecordSize, '\0');
    auto put = [&](const SaveField &f, int e, long long v) {
        int size = f.saved.type == StateByte ? 1 : 4;
        for (int i = 0; i < size; i++)
            b[f.offset + e * size + i] = (char)((unsigned long long)v >> (8 * i));
    };
    int *masks[4] = {&KeyShot, &KeyJump, &KeyMagic, &KeyMenu};
    for (int i = 0; i < SaveFieldCount; i++)
        for (int k = 0; k < 4; k++)
            if (SaveFields[i].saved.address == masks[k])
                put(SaveFields[i], 0, DefaultActionMasks[k]);
    for (const std::string &item : Split(s.save, ' ')) {
        if (item.empty())
            continue;
        std::string where = ListFile + ":" + std::to_string(s.line);
        size_t eq = item.find('=');
        const SaveField *f = eq == std::string::npos ? nullptr : FieldNamed(item.substr(0, eq));
        if (!f)
            Refuse(where, "no field of the save record in " + item);
        std::vector<std::string> values = Split(item.substr(eq + 1), ',');
        int count = f->saved.rank ? f->saved.count[0] : 1;
        if ((int)values.size() > count)
            Refuse(where, item + ": more values than the field holds");
        for (int e = 0; e < (int)values.size(); e++)
            put(*f, e, std::strtoll(values[e].c_str(), nullptr, 0));
    }
    return b;
}

// --- the random input ----------------------------------------------------

struct Random {
    uint64_t x;
    explicit Random(uint64_t seed) : x(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next()
    {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return (uint32_t)((x * 0x2545F4914F6CDD1Dull) >> 32);
    }
    int Below(int n) { return (int)(Next() % (uint32_t)n); }
};

static const int Down = 1, Left = 2, Right = 4, Up = 8, Shot = 16, Jump = 32, Magic = 64, Menu = 128;
static const int Directions[8] = {Up, Up | Right, Right, Down | Right, Down, Down | Left, Left, Up | Left};
static const int OtherKeys[5] = {256, 512, 1024, 2048, 8192};   // S D Q W SPACE

// Replay lines for at least `polls` polls.
static std::string RandomInput(Random &r, long long polls)
{
    std::string out;
    long long done = 0;
    auto hold = [&](int word, int count) {
        out += std::to_string(count) + " " + std::to_string(word) + "\n";
        done += count;
    };
    while (done < polls) {
        int roll = r.Below(100);
        int dir = Directions[r.Below(8)];
        if (roll < 40) {
            hold(dir | (r.Below(3) == 0 ? Shot : 0), 1 + r.Below(40));      // walk, shoot now and then
        } else if (roll < 52) {
            hold(dir | Jump, 1 + r.Below(3));                                 // jump
            hold(dir, 1 + r.Below(30));
        } else if (roll < 64) {
            hold(Shot | (r.Below(2) ? dir : 0), 1 + r.Below(6));              // shots
        } else if (roll < 72) {
            hold(Magic, 1 + r.Below(3));                                      // a spell: directions,
            for (int i = 1 + r.Below(8); i > 0; i--) {                        // each after a pause
                hold(Magic | Directions[2 * r.Below(4)], 1 + r.Below(3));
                hold(Magic, 1 + r.Below(3));
            }
            hold(Magic | Shot, 1 + r.Below(2));                              // then SHOT
        } else if (roll < 88) {
            hold(0, 1 + r.Below(3));                                          // menus: a press
            hold(r.Below(3) ? Directions[2 * r.Below(4)] : Shot, 1 + r.Below(2));
        } else if (roll < 92) {
            hold(Menu, 1 + r.Below(2));                                       // the pause menu
        } else if (roll < 95) {
            hold(OtherKeys[r.Below(5)] | (r.Below(2) ? dir : 0), 1 + r.Below(10));
        } else {
            hold(0, 1 + r.Below(40));
        }
    }
    return out;
}

// --- runs ----------------------------------------------------------------

struct Ran {
    int status = -1000;
    std::string stderrText;
    nlohmann::json dump;
    std::string command;
    long long points = 0;        // check points of a fight scenario after its steering
    long long fightPoints = 0;   // of them, in the fight
};

static void WriteText(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

static std::string ReadText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The polls of a replay text.
static long long Polls(const std::string &replay)
{
    long long n = 0, count = 0;
    std::stringstream in(replay);
    for (std::string line; std::getline(in, line);)
        if (std::sscanf(line.c_str(), "%lld", &count) == 1)
            n += count;
    return n;
}

// How many of the recording's check points after the steering found the
// fight on: BossFight's and CurrentTrack's hashes as they stood at the
// first of them (the steering leads into the fight, to its music), against
// those each later one carries; the game over, the title after it and a
// beaten boss change the track. One check point stands for 60 polls.
static void CountFight(const std::string &recorded, const std::string &steering, Ran &r)
{
    long long after = Polls(steering);
    std::string now[2], fight[2];
    const char *keys[2] = {" BossFight=", " CurrentTrack="};
    // A point's "# vars" line follows its "# hash" line: each point is
    // counted once the next begins.
    long long pending = -1;
    auto count = [&] {
        if (pending < after)
            return;
        if (fight[0].empty()) {
            fight[0] = now[0];
            fight[1] = now[1];
        }
        r.points++;
        r.fightPoints += now[0] == fight[0] && now[1] == fight[1];
    };
    std::stringstream in(recorded);
    for (std::string line; std::getline(in, line);) {
        long long poll = 0;
        char kind[8];
        if (std::sscanf(line.c_str(), "# %7s %lld", kind, &poll) != 2)
            continue;
        if (std::strcmp(kind, "hash") == 0) {
            count();
            pending = poll;
        }
        for (int k = 0; k < 2; k++) {
            size_t at = line.find(keys[k]);
            if (std::strcmp(kind, "vars") == 0 && at != std::string::npos)
                now[k] = line.substr(at + std::strlen(keys[k]), 8);
        }
    }
    count();
}

static Ran Run(const Scenario &s, const fs::path &dir, const std::string &replay, long long frames)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_directory_symlink(fs::path(Game).parent_path() / "qddat", dir / "qddat");
    if (!s.save.empty())
        WriteText(dir / "qdww.sav", MakeSave(s));
    WriteText(dir / "replay.txt", replay);
    std::string state = s.state;
    if (!s.overrides.empty()) {
        // The state file with the line's values over it: V, or V,V,... for
        // the elements of an array.
        nlohmann::json j = nlohmann::json::parse(ReadText(s.state), nullptr, false);
        for (auto &[key, value] : s.overrides) {
            std::vector<std::string> parts = Split(value, ',');
            nlohmann::json v = nlohmann::json::array();
            for (const std::string &part : parts)
                v.push_back(std::strtoll(part.c_str(), nullptr, 0));
            j[key] = parts.size() == 1 ? v[0] : v;
        }
        state = (dir / "start.json").string();
        WriteText(state, j.dump());
    }
    // Every picture composed, as a window shows them: the renderer is
    // soaked with the rest.
    std::string options = "--headless --compose-every-frame --play replay.txt --dump-state state.json";
    if (!state.empty())
        options += " --load-state '" + state + "'";
    if (s.fight)
        options += " --record rec.txt";   // its check points say when the fight is on
    if (frames > 0)
        options += " --frames " + std::to_string(frames);
    Ran r;
    r.command = "cd '" + dir.string() + "' && '" + Game + "' " + options;
    int rc = std::system((r.command + " >stdout.txt 2>stderr.txt").c_str());
    r.status = rc == -1 || !WIFEXITED(rc) ? -1000 : WEXITSTATUS(rc);
    r.stderrText = ReadText(dir / "stderr.txt");
    std::string text = ReadText(dir / "state.json");
    r.dump = nlohmann::json::parse(text, nullptr, false);
    if (s.fight)
        CountFight(ReadText(dir / "rec.txt"), s.steering, r);
    return r;
}

// The value the dump holds for KEY or KEY[i][j], as text.
static std::string DumpValue(const nlohmann::json &dump, const std::string &key)
{
    size_t bracket = key.find('[');
    std::string name = key.substr(0, bracket);
    if (!dump.is_object() || !dump.contains(name))
        return "(no such key)";
    const nlohmann::json *v = &dump[name];
    for (size_t at = bracket; at != std::string::npos; at = key.find('[', at + 1)) {
        size_t i = std::strtoul(key.c_str() + at + 1, nullptr, 10);
        if (!v->is_array() || i >= v->size())
            return "(no such index)";
        v = &(*v)[i];
    }
    return v->is_string() ? v->get<std::string>() : v->dump();
}

// What a run of `frames` frames (0: until the replay ends) must have done.
// Empty when it did.
static std::string Fault(const Ran &r, long long frames)
{
    if (r.status == -1000)
        return "the program did not end by itself (a crash or a signal)";
    if (!r.stderrText.empty())
        return "it said on stderr:\n" + r.stderrText;
    if (!r.dump.is_object())
        return "it wrote no state dump";
    std::string loop = DumpValue(r.dump, "Loop");
    long long played = r.dump.value("PresentCounter", 0LL);
    bool closed = frames == 0 || played >= frames;
    std::string how = "in \"" + loop + "\" after " + std::to_string(played) + " frames";
    if (!closed && loop != "title")
        return "it ended by itself " + how + ": only the title's EXIT ends the program";
    // A window closed in the title or its key configuration ends the
    // program with -1; anywhere else, and EXIT, with 0.
    int want = closed && (loop == "title" || loop == "keyconfig") ? 255 : 0;
    if (r.status != want)
        return "it ended with status " + std::to_string(r.status) + " " + how + ", not " + std::to_string(want);
    if (r.dump.value("ExitStatus", 12345LL) != (want == 255 ? -1 : 0))
        return "its dump gives ExitStatus " + DumpValue(r.dump, "ExitStatus");
    return "";
}

struct Tally {
    long long frames = 0;
    long long points = 0, fightPoints = 0;
    int runs = 0;
    std::map<std::string, int> endedIn;
};

static std::atomic<bool> Failed{false};

static bool Report(const Scenario &s, const std::string &run, const Ran &r, const std::string &fault)
{
    std::lock_guard<std::mutex> hold(Say);
    std::fprintf(stderr, "soak: %s (tests/soak/LIST line %d), %s: %s\n  again: %s\n", s.name.c_str(),
                 s.line, run.c_str(), fault.c_str(), r.command.c_str());
    Failed = true;
    return false;
}

// Plays the steering alone and checks where it leads.
static bool CheckSteering(const Scenario &s)
{
    Ran r = Run(s, fs::path(Work) / s.name / "steering", s.steering, 0);
    std::string fault = Fault(r, 0);
    if (!fault.empty())
        return Report(s, "its steering", r, fault);
    for (auto &[key, want] : s.expect) {
        std::string got = DumpValue(r.dump, key);
        if (got != want)
            return Report(s, "its steering", r, "it leads to " + key + " = " + got + ", not " + want);
    }
    fs::remove_all(fs::path(Work) / s.name / "steering");
    return true;
}

static bool Soak(const Scenario &s, long long budget, uint64_t seed, Tally &tally)
{
    for (int k = 0; tally.frames < budget && !Failed; k++) {
        if (k > 40 + budget / 500)
            break;   // runs that keep ending at once: the tally says so
        long long frames = std::min<long long>(budget - tally.frames, 25000);
        uint64_t mix = seed;
        for (char c : s.name)
            mix = mix * 131 + (unsigned char)c;
        Random r(mix * 1000003 + (uint64_t)k);
        std::string replay = s.steering + RandomInput(r, frames);
        std::string run = "run " + std::to_string(k);
        fs::path dir = fs::path(Work) / s.name / std::to_string(k);
        Ran ran = Run(s, dir, replay, frames);
        std::string fault = Fault(ran, frames);
        if (!fault.empty())
            return Report(s, run, ran, fault);
        long long played = ran.dump.value("PresentCounter", 0LL);
        tally.frames += played > 0 ? played : 1;
        tally.runs++;
        tally.points += ran.points;
        tally.fightPoints += ran.fightPoints;
        tally.endedIn[DumpValue(ran.dump, "Loop")]++;
        fs::remove_all(dir);
    }
    return true;
}

int main(int argc, char **argv)
{
    long long total = 50000;
    uint64_t seed = 1;
    int jobs = 2;
    std::string only;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Refuse(a, "needs a value");
            return argv[++i];
        };
        if (a == "--frames")
            total = std::atoll(value().c_str());
        else if (a == "--seed")
            seed = std::strtoull(value().c_str(), nullptr, 10);
        else if (a == "--jobs")
            jobs = std::max(1, std::atoi(value().c_str()));
        else if (a == "--only")
            only = value();
        else if (a == "--game")
            Game = value();
        else if (a == "--list")
            ListFile = value();
        else if (a == "--work")
            Work = value();
        else
            Refuse(a, "usage: soak [--frames N] [--seed S] [--jobs J] [--only NAME] [--game FILE] "
                      "[--list FILE] [--work DIR]");
    }
    // A sanitized game stops at its first report, with the whole stack.
    setenv("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1", 0);

    std::vector<Scenario> list = ReadList();
    if (!only.empty())
        list.erase(std::remove_if(list.begin(), list.end(), [&](const Scenario &s) { return s.name != only; }),
                   list.end());
    if (list.empty())
        Refuse(only, "no such scenario");
    int weights = 0;
    for (const Scenario &s : list)
        weights += s.weight;

    std::vector<Tally> tallies(list.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; j++)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < list.size() && !Failed;) {
                long long budget = std::max<long long>(total * list[i].weight / weights, 1);
                if (CheckSteering(list[i]))
                    Soak(list[i], budget, seed, tallies[i]);
            }
        });
    for (std::thread &w : workers)
        w.join();

    long long frames = 0;
    for (size_t i = 0; i < list.size(); i++) {
        std::string ended;
        for (auto &[loop, n] : tallies[i].endedIn)
            ended += " " + loop + " " + std::to_string(n);
        std::string fight;
        if (list[i].fight && tallies[i].points > 0)
            fight = "; in the fight " + std::to_string(100 * tallies[i].fightPoints / tallies[i].points) + "%";
        std::printf("%-12s %8lld frames in %3d runs; ended in:%s%s\n", list[i].name.c_str(), tallies[i].frames,
                    tallies[i].runs, ended.c_str(), fight.c_str());
        frames += tallies[i].frames;
    }
    std::printf("soak: %lld frames, seed %llu: %s\n", frames, (unsigned long long)seed,
                Failed ? "FAILED" : "no fault");
    return Failed ? 1 : 0;
}
