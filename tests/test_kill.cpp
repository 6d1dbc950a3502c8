// SPDX-License-Identifier: MIT
// test_kill.cpp -- the program killed (SIGKILL) in the middle of a save, at
// every system call it makes from its first change to the folder until it
// ends: "qdww.sav" is always the old record or the new
// one, whole. A file changes only at a system call, so these are all the
// moments a kill can leave behind. The program runs under ptrace, which
// stops it at each call's entry and exit: Linux only.
#if defined(__linux__)
#include "savefile.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Traced {
    bool started = false;     // the trace worked at all
    bool killed = false;
    int stops = -1;           // stops seen since the folder first changed (-1: it never did)
};

// The folder as far as a write can change it: its own time of change (a
// file made, renamed or removed) and the save's inode, size and time. The
// program writes nothing else there but the save (no dump is asked for),
// so the first change is the save's first step, however it goes about it.
std::string FolderSignature(const std::string &dir)
{
    std::string sig;
    for (const std::string &path : {dir, dir + "/qdww.sav"}) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            sig += "none ";
            continue;
        }
        sig += std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ";
    }
    return sig;
}

// Runs the program in `dir` with `args`, stopped at each system call, and
// kills it at the `killAt`-th stop counted from the first at which the
// folder differs from what it was (never when killAt < 0).
// The program started in `dir` under ptrace, its output in the two files;
// it stops at once, before its first instruction. -1 when fork fails.
pid_t StartTraced(const std::string &dir, const std::vector<std::string> &args, const std::string &out,
                  const std::string &err)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(err.c_str(), "w", stderr))
            _exit(126);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);   // the leak check cannot run traced
        std::vector<char *> argv = {(char *)QW_BINARY};
        for (const std::string &a : args)
            argv.push_back((char *)a.c_str());
        argv.push_back(nullptr);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(125);
        execv(QW_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

Traced RunTraced(const std::string &dir, const std::vector<std::string> &args, int killAt)
{
    Traced t;
    std::string initial;
    pid_t pid = StartTraced(dir, args, "stdout.txt", "stderr.txt");
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        return t;
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, (void *)(long)(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) != 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return t;
    }
    t.started = true;
    initial = FolderSignature(dir);
    int deliver = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, (void *)(long)deliver) != 0)
            break;
        if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status))
            break;
        deliver = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);   // a signal of the program's own: pass it on
            continue;
        }
        if (t.stops < 0 && FolderSignature(dir) != initial)
            t.stops = 0;
        else if (t.stops >= 0)
            t.stops++;
        if (t.stops >= 0 && t.stops == killAt) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            t.killed = true;
            break;
        }
    }
    return t;
}

std::string Contents(const std::string &path)
{
    return fs::exists(path) ? ReadFileText(path) : std::string("(no file)");
}

// The save and every temporary file beside it (a killed run leaves its own).
void RemoveSaves(const std::string &dir)
{
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("qdww.sav", 0) == 0)
            fs::remove(entry.path());
}

TEST(KillDuringSave, TheSaveIsAlwaysTheOldRecordOrTheNewOneWhole)
{
    SaveBytes before = SavedNewGame();
    before.Set(&SavedMaxHp, 44).Set(&SavedTotalExp, 777);
    const struct Case {
        const char *name;
        std::string old;        // the file before the run, or empty: none
        std::string state;      // a state file to start from, or empty: the title
        std::string replay;
    } cases[] = {
        // The game over, then SAVEEND over a saved game.
        {"saveend", before.bytes, ReadFileText(QW_SOURCE_DIR "/tests/soak/gameover.json"),
         "1 NONE\n30 Z\n1 NONE\n1 UP+Z\n3 NONE\n"},
        // The first title creates the file.
        {"first_title", "", "", "3 NONE\n"},
    };
    for (const Case &c : cases) {
        std::string dir = MakeWorkDir(std::string("kill_") + c.name);
        std::vector<std::string> args = {"--headless", "--play", "replay.txt", "--save-to", "qdww.sav"};
        if (!c.state.empty()) {
            WriteFileText(dir + "/start.json", c.state);
            args.insert(args.end(), {"--load-state", "start.json"});
        }
        auto prepare = [&] {
            RemoveSaves(dir);
            if (!c.old.empty())
                WriteFileText(dir + "/qdww.sav", c.old);
            WriteFileText(dir + "/replay.txt", c.replay);
        };

        // Untouched, the run writes the new record once.
        prepare();
        Traced whole = RunTraced(dir, args, -1);
        ASSERT_TRUE(whole.started) << c.name << ": ptrace is not allowed here (errno " << errno << ")";
        ASSERT_GT(whole.stops, 4) << c.name << ": the run made no save";
        std::string now = Contents(dir + "/qdww.sav");
        std::string old = c.old.empty() ? "(no file)" : c.old;
        ASSERT_EQ(now.size(), 88u) << c.name;
        ASSERT_NE(now, old) << c.name;
        EXPECT_EQ(ReadFileText(dir + "/stderr.txt"), "") << c.name;

        // A kill at every stop, until the run ends before the stop comes
        // (the count of calls after the save may differ by one or two from
        // run to run).
        int leftOld = 0, leftNew = 0, kills = 0;
        for (int k = 0; k < 10 * whole.stops; k++) {
            prepare();
            Traced t = RunTraced(dir, args, k);
            if (!t.killed)
                break;
            kills++;
            std::string left = Contents(dir + "/qdww.sav");
            EXPECT_TRUE(left == old || left == now)
                << c.name << ", killed at stop " << k << ": the save holds " << left.size() << " other bytes";
            leftOld += left == old;
            leftNew += left == now;
        }
        EXPECT_GE(kills, whole.stops - 4) << c.name;
        // Both sides of the rename were reached.
        EXPECT_GT(leftOld, 0) << c.name;
        EXPECT_GT(leftNew, 0) << c.name;
    }
}

// --- two games saving at once ---------------------------------------------

// One traced game, stepped one system-call stop at a time.
struct Game {
    pid_t pid = -1;
    bool running = false;
    int stops = 0;      // stops so far
    int deliver = 0;    // a signal of the program's own to pass on

    bool Start(const std::string &dir, const std::vector<std::string> &args, const std::string &tag)
    {
        pid = StartTraced(dir, args, "stdout_" + tag + ".txt", "stderr_" + tag + ".txt");
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
            return false;
        running = ptrace(PTRACE_SETOPTIONS, pid, nullptr,
                         (void *)(long)(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) == 0;
        if (!running)
            Kill();
        return running;
    }

    // On to the next system-call stop; false once the game has ended.
    bool Step()
    {
        while (running) {
            int status = 0;
            if (ptrace(PTRACE_SYSCALL, pid, nullptr, (void *)(long)deliver) != 0 ||
                waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) {
                running = false;
                break;
            }
            deliver = 0;
            if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
                stops++;
                return true;
            }
            deliver = WSTOPSIG(status);
        }
        return false;
    }

    void Kill()
    {
        if (pid > 0 && running) {
            kill(pid, SIGKILL);
            int status;
            waitpid(pid, &status, 0);
        }
        running = false;
    }
};

// Two games reach SAVEEND at the same moment, each with a record of its
// own (the score tells them apart), in one folder. Both are held just
// before their saves, then their system calls are interleaved at random, a
// few at a time, so that one stands anywhere inside its write (before or
// after its rename) while the other goes on; in two trials of three one of
// them is killed at a random call of its save. Whatever
// happens, the save is afterwards one whole record: the old one, A's or
// B's. QW_SAVE_RACE_TRIALS sets the number of trials (1000 for the long run).
TEST(KillDuringSave, TwoGamesSavingAtOnceLeaveOneWholeRecord)
{
    const char *env = std::getenv("QW_SAVE_RACE_TRIALS");
    const int trials = env ? std::atoi(env) : 60;
    std::string dir = MakeWorkDir("kill_two_games");
    SaveBytes before = SavedNewGame();
    before.Set(&SavedMaxHp, 44).Set(&SavedTotalExp, 777);
    const std::string replay = "1 NONE\n30 Z\n1 NONE\n1 UP+Z\n3 NONE\n";
    WriteFileText(dir + "/replay.txt", replay);
    WriteFileText(dir + "/a.json", "{\"PlayerHp\": 0, \"TotalExp\": 1000}");
    WriteFileText(dir + "/b.json", "{\"PlayerHp\": 0, \"TotalExp\": 2000}");
    auto args = [](const char *state) {
        return std::vector<std::string>{"--headless", "--play", "replay.txt", "--save-to", "qdww.sav",
                                        "--load-state", state};
    };

    // Alone, each writes its own record, and its save lies between these
    // stops: from the first change of the folder to the last.
    std::string record[2];
    int first[2] = {-1, -1}, last[2] = {-1, -1};
    for (int g = 0; g < 2; g++) {
        RemoveSaves(dir);
        WriteFileText(dir + "/qdww.sav", before.bytes);
        Game game;
        ASSERT_TRUE(game.Start(dir, args(g ? "b.json" : "a.json"), "solo")) << "ptrace is not allowed here";
        std::string seen = FolderSignature(dir);
        while (game.Step()) {
            std::string now = FolderSignature(dir);
            if (now != seen) {
                if (first[g] < 0)
                    first[g] = game.stops;
                last[g] = game.stops;
                seen = now;
            }
        }
        ASSERT_GT(first[g], 0);
        record[g] = Contents(dir + "/qdww.sav");
        ASSERT_EQ(record[g].size(), 88u);
        ASSERT_EQ(ReadFileText(dir + "/stderr_solo.txt"), "");
    }
    ASSERT_NE(record[0], record[1]);
    ASSERT_NE(record[0], before.bytes);

    uint64_t seed = 0x5EED;
    auto random = [&seed](int n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (int)((seed >> 33) % (uint64_t)n);
    };
    int left[3] = {};   // old, A's, B's
    int overlaps = 0;   // trials in which both were inside their saves at once
    for (int trial = 0; trial < trials; trial++) {
        RemoveSaves(dir);
        WriteFileText(dir + "/qdww.sav", before.bytes);
        Game games[2];
        ASSERT_TRUE(games[0].Start(dir, args("a.json"), "a"));
        ASSERT_TRUE(games[1].Start(dir, args("b.json"), "b"));
        // The victim (2: none) dies at a stop of its save, or just before
        // or after it.
        int victim = random(3);
        int killAt = victim < 2 ? first[victim] - 2 + random(last[victim] - first[victim] + 8) : -1;
        auto inSave = [&](int g) {
            return games[g].running && games[g].stops >= first[g] && games[g].stops <= last[g];
        };
        // Each is brought to just before its save and held there; then
        // their calls go in turn, a few at a time, in a random order.
        for (int g = 0; g < 2; g++)
            for (int hold = first[g] - 1 - random(4); games[g].stops < hold && games[g].Step();) {
            }
        bool overlapped = false;
        while (games[0].running || games[1].running) {
            int g = !games[0].running ? 1 : !games[1].running ? 0 : random(2);
            for (int burst = 1 + random(random(4) == 0 ? 20 : 3); burst > 0 && games[g].running; burst--) {
                games[g].Step();
                overlapped |= inSave(0) && inSave(1);
                if (g == victim && games[g].stops == killAt)
                    games[g].Kill();
            }
        }
        overlaps += overlapped;
        std::string now = Contents(dir + "/qdww.sav");
        int which = now == before.bytes ? 0 : now == record[0] ? 1 : now == record[1] ? 2 : -1;
        ASSERT_GE(which, 0) << "trial " << trial << " (victim " << victim << " at stop " << killAt
                            << "): the save holds " << now.size() << " other bytes";
        left[which]++;
    }
    // Each ending was reached (a trial where neither died ends in A's or B's).
    if (trials >= 60) {
        EXPECT_GT(left[1], 0);
        EXPECT_GT(left[2], 0);
        EXPECT_GT(overlaps, trials / 10);
    }
    std::printf("%d trials (%d with both games inside their saves at once; a save is stops %d-%d, %d-%d): "
                "the old record left %d times, A's %d, B's %d\n",
                trials, overlaps, first[0], last[0], first[1], last[1], left[0], left[1], left[2]);
}

} // namespace

#endif // __linux__
