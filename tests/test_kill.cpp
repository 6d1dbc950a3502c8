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
Traced RunTraced(const std::string &dir, const std::vector<std::string> &args, int killAt)
{
    Traced t;
    std::string initial;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !std::freopen("stdout.txt", "w", stdout) ||
            !std::freopen("stderr.txt", "w", stderr))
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
            fs::remove(dir + "/qdww.sav");
            fs::remove(dir + "/qdww.sav.tmp");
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

} // namespace

#endif // __linux__
