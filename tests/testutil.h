// SPDX-License-Identifier: MIT
// testutil.h -- helpers for the tests: reading state dumps (JSON, every
// lookup checked), scratch working folders, and running the real program.
//
// A dump is read as JsonValue: s["ActorX"][0].num(). A key that is not
// there, an index past the end or a value of another type throws, naming
// the path ("state.json: ActorX[9]: no such index"), and GoogleTest fails
// the test at that line. A run that wrote no dump fails the same way.
#pragma once

#include "driver/driver.h"
#include "platform/platform.h"
#include "platform/testhooks.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

class JsonValue {
public:
    JsonValue() : JsonValue(nlohmann::json(), "(nothing)") {}
    JsonValue(nlohmann::json value, const std::string &name)
        : root_(std::make_shared<const nlohmann::json>(std::move(value))), v_(root_.get()), path_(name)
    {
    }

    JsonValue operator[](const std::string &key) const
    {
        if (!v_->is_object())
            Fail("is not an object, so it has no key \"" + key + "\"");
        auto it = v_->find(key);
        if (it == v_->end())
            Fail("has no key \"" + key + "\"");
        return JsonValue(root_, &*it, path_ + (path_.find(':') == std::string::npos ? ": " : ".") + key);
    }
    JsonValue operator[](const char *key) const { return (*this)[std::string(key)]; }
    JsonValue operator[](size_t i) const
    {
        if (!v_->is_array())
            Fail("is not an array");
        if (i >= v_->size())
            Fail("has no index " + std::to_string(i) + " (" + std::to_string(v_->size()) + " entries)");
        return JsonValue(root_, &(*v_)[i], path_ + "[" + std::to_string(i) + "]");
    }
    JsonValue operator[](int i) const
    {
        if (i < 0)
            Fail("has no index " + std::to_string(i));
        return (*this)[(size_t)i];
    }

    long long num() const
    {
        if (!v_->is_number_integer())
            Fail("is not a whole number: " + v_->dump());
        return v_->get<long long>();
    }
    size_t size() const
    {
        if (!v_->is_array() && !v_->is_object())
            Fail("is neither an array nor an object");
        return v_->size();
    }
    bool has(const std::string &key) const { return v_->is_object() && v_->contains(key); }
    const nlohmann::json &json() const { return *v_; }

private:
    JsonValue(std::shared_ptr<const nlohmann::json> root, const nlohmann::json *v, std::string path)
        : root_(std::move(root)), v_(v), path_(std::move(path))
    {
    }
    [[noreturn]] void Fail(const std::string &what) const { throw std::runtime_error(path_ + " " + what); }

    std::shared_ptr<const nlohmann::json> root_;   // keeps the tree alive for every view into it
    const nlohmann::json *v_;
    std::string path_;
};

// Text that must be JSON; `name` says where it came from in a failure.
inline JsonValue ParseJson(const std::string &text, const std::string &name = "json")
{
    try {
        return JsonValue(nlohmann::json::parse(text), name);
    } catch (const nlohmann::json::parse_error &e) {
        throw std::runtime_error(name + " is not JSON: " + e.what());
    }
}

inline std::string ReadFileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFileText(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Folders and shell commands the same way on Linux and under Windows.
inline void MakeFolder(const std::string &path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}
inline void RemoveTree(const std::string &path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}
// The environment that programs started from here inherit.
inline void SetEnv(const char *name, const char *value)
{
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}
inline void UnsetEnv(const char *name)
{
#if defined(_WIN32)
    _putenv_s(name, "");   // an empty value removes it there
#else
    unsetenv(name);
#endif
}
// A path quoted for the shell that std::system runs.
inline std::string Quoted(const std::string &path)
{
#if defined(_WIN32)
    return "\"" + path + "\"";
#else
    return "'" + path + "'";
#endif
}
// std::system's status: 0 when the command ran and succeeded.
inline int RunCommand(const std::string &cmd)
{
#if defined(_WIN32)
    // cmd.exe takes off the outer quotes of /c's text; these are the spare pair.
    return std::system(("\"" + cmd + "\"").c_str());
#else
    return std::system(cmd.c_str());
#endif
}

// A fresh scratch working folder, under the test program's own working
// folder, holding the built data folder (a link to it; a copy on Windows,
// where links need privileges).
inline std::string MakeWorkDir(const std::string &name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string dir = fs::current_path(ec).generic_string() + "/testwork/" + name;
    fs::remove_all(dir, ec);
    if (!fs::create_directories(dir, ec))
        return "";
#if defined(_WIN32)
    fs::copy(QW_DATA_DIR, dir + "/qddat", fs::copy_options::recursive, ec);
#else
    fs::create_directory_symlink(QW_DATA_DIR, dir + "/qddat", ec);
#endif
    return ec ? "" : dir;
}

// Whether this machine has the full device (a container may lack it, and
// a write as root to a missing /dev/full makes a plain file there, which
// later runs take for a disk). Says so on stderr when it is missing, for
// the tests that skip their full-disk cases then.
inline bool HaveFullDevice()
{
    std::error_code ec;
    if (std::filesystem::is_character_file("/dev/full", ec))
        return true;
    std::fprintf(stderr, "SKIPPED: the full-disk cases: /dev/full is not a character device here\n");
    return false;
}

// Runs the program in workdir with the given options; returns its exit
// status (255 for the program's -1), or -1000 when it could not run.
#if defined(_WIN32)
inline int RunProgram(const std::string &workdir, const std::string &args)
{
    auto wide = [](const std::string &s) { return std::filesystem::path(s).wstring(); };
    // Shared for writing too: a helper process that the window system
    // starts (Wine's desktop) may keep an inherited copy open.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE out = CreateFileW(wide(workdir + "/stdout.txt").c_str(), GENERIC_WRITE, share, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileW(wide(workdir + "/stderr.txt").c_str(), GENERIC_WRITE, share, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    std::wstring line = wide("\"" QW_BINARY "\" " + args);
    PROCESS_INFORMATION pi{};
    BOOL started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                   CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                  wide(workdir).c_str(), &si, &pi);
    DWORD code = 0;
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
    if (!started || (code & 0xF0000000u) == 0xC0000000u)   // an exception ended it
        return -1000;
    return (int)(code & 255);
}
#else
inline int RunProgram(const std::string &workdir, const std::string &args)
{
    std::string cmd = "cd '" + workdir + "' && '" QW_BINARY "' " + args + " >stdout.txt 2>stderr.txt";
    int rc = std::system(cmd.c_str());
    if (rc == -1 || !WIFEXITED(rc))
        return -1000;
    return WEXITSTATUS(rc);
}
#endif
inline int RunGame(const std::string &workdir, const std::string &args) { return RunProgram(workdir, args); }

// The state dump a run wrote; a missing or empty file fails the test.
inline JsonValue ReadDump(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("no state dump " + path + ": the program did not write one");
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseJson(ss.str(), path.substr(path.rfind('/') + 1));
}

// Runs a replay headless and returns the state dump. A run that did not
// end by itself (a crash, a signal) or wrote no dump fails the test, with
// what the program said on stderr. The replay saves into the folder's
// qdww.sav, which the tests read.
inline JsonValue RunReplay(const std::string &workdir, const std::string &replay,
                           const std::string &extra = "", int *status = nullptr)
{
    WriteFileText(workdir + "/replay.txt", replay);
    std::remove((workdir + "/state.json").c_str());   // an older run's dump must not stand in
    int rc = RunProgram(workdir, "--headless --play replay.txt --save-to qdww.sav --dump-state state.json " + extra);
    if (status)
        *status = rc;
    if (rc == -1000)
        throw std::runtime_error("the program did not end by itself in " + workdir + "; stderr: " +
                                 ReadFileText(workdir + "/stderr.txt"));
    if (ReadFileText(workdir + "/state.json").empty())
        throw std::runtime_error("the program (exit status " + std::to_string(rc) + ") wrote no state dump in " +
                                 workdir + "; stderr: " + ReadFileText(workdir + "/stderr.txt"));
    return ReadDump(workdir + "/state.json");
}

// In-process tests: the kit without a window, open again after a test
// closed it, no frame limit and no buttons held, and every table of the
// game as when the program starts, so that no test sees what another left.
inline void HeadlessKit()
{
    Platform.headless = true;
    Platform.frameLimit = 0;
    InitKit();
    ReopenWindowForTest();
    SetTestPadState(0);
    ResetGameState(ResetToProgramStart);
}
