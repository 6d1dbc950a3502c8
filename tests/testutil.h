// testutil.h -- helpers for the tests: a small JSON reader for state
// dumps, scratch working folders, and running the real program.
#pragma once

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct JsonValue {
    enum Type { Null, Number, String, Array, Object } type = Null;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> fields;

    long long num() const { return (long long)number; }
    size_t size() const { return type == Array ? items.size() : fields.size(); }
    bool has(const std::string &key) const { return fields.count(key) != 0; }
    const JsonValue &operator[](const std::string &key) const
    {
        static const JsonValue none;
        auto it = fields.find(key);
        return it == fields.end() ? none : it->second;
    }
    const JsonValue &operator[](size_t i) const
    {
        static const JsonValue none;
        return i < items.size() ? items[i] : none;
    }
    const JsonValue &operator[](int i) const { return (*this)[(size_t)i]; }
};

inline void SkipJsonSpace(const std::string &s, size_t &i)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
        i++;
}

inline JsonValue ParseJsonAt(const std::string &s, size_t &i)
{
    JsonValue v;
    SkipJsonSpace(s, i);
    if (i >= s.size())
        return v;
    if (s[i] == '{') {
        v.type = JsonValue::Object;
        i++;
        for (;;) {
            SkipJsonSpace(s, i);
            if (i < s.size() && s[i] == '}') { i++; break; }
            JsonValue key = ParseJsonAt(s, i);
            SkipJsonSpace(s, i);
            if (i < s.size() && s[i] == ':') i++;
            v.fields[key.text] = ParseJsonAt(s, i);
            SkipJsonSpace(s, i);
            if (i < s.size() && s[i] == ',') i++;
            else if (i < s.size() && s[i] == '}') { i++; break; }
            else break;
        }
    } else if (s[i] == '[') {
        v.type = JsonValue::Array;
        i++;
        for (;;) {
            SkipJsonSpace(s, i);
            if (i < s.size() && s[i] == ']') { i++; break; }
            v.items.push_back(ParseJsonAt(s, i));
            SkipJsonSpace(s, i);
            if (i < s.size() && s[i] == ',') i++;
            else if (i < s.size() && s[i] == ']') { i++; break; }
            else break;
        }
    } else if (s[i] == '"') {
        v.type = JsonValue::String;
        i++;
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\' && i + 1 < s.size()) i++;
            v.text += s[i++];
        }
        i++;
    } else {
        v.type = JsonValue::Number;
        size_t start = i;
        while (i < s.size() && (isdigit((unsigned char)s[i]) || s[i] == '-' || s[i] == '+' ||
                                s[i] == '.' || s[i] == 'e' || s[i] == 'E'))
            i++;
        v.number = std::atof(s.substr(start, i - start).c_str());
        if (i == start) { v.type = JsonValue::Null; i++; }
    }
    return v;
}

inline JsonValue ParseJson(const std::string &text)
{
    size_t i = 0;
    return ParseJsonAt(text, i);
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

// A fresh scratch working folder holding a link to the built data folder.
inline std::string MakeWorkDir(const std::string &name)
{
    std::string dir = std::string(QW_BUILD_DIR) + "/testwork/" + name;
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "' && ln -s '" QW_DATA_DIR "' '" +
                      dir + "/qddat'";
    if (std::system(cmd.c_str()) != 0)
        return "";
    return dir;
}

// Runs the program in workdir with the given options; returns its exit
// status (255 for the program's -1), or -1000 when it could not run.
inline int RunProgram(const std::string &workdir, const std::string &args)
{
    std::string cmd = "cd '" + workdir + "' && '" QW_BINARY "' " + args + " >stdout.txt 2>stderr.txt";
    int rc = std::system(cmd.c_str());
    if (rc == -1 || !WIFEXITED(rc))
        return -1000;
    return WEXITSTATUS(rc);
}
inline int RunGame(const std::string &workdir, const std::string &args) { return RunProgram(workdir, args); }

// Runs a replay headless and returns the state dump.
inline JsonValue RunReplay(const std::string &workdir, const std::string &replay,
                           const std::string &extra = "", int *status = nullptr)
{
    WriteFileText(workdir + "/replay.txt", replay);
    int rc = RunProgram(workdir, "--headless --play replay.txt --dump-state state.json " + extra);
    if (status)
        *status = rc;
    return ParseJson(ReadFileText(workdir + "/state.json"));
}

// In-process tests: the kit without a window, open again after a test
// closed it, no frame limit and no buttons held.
inline void HeadlessKit()
{
    Platform.headless = true;
    Platform.frameLimit = 0;
    InitKit();
    ReopenWindowForTest();
    SetTestPadState(0);
}
