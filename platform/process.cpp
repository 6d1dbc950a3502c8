// SPDX-License-Identifier: MIT
// process.cpp -- what the program needs of its process before the kit
// starts: arguments, console and working folder, and UTF-8 file names.
#include "platform/platform.h"

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>

static std::wstring Widen(const char *text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &w[0], n);
    w.resize((size_t)n - 1);
    return w;
}

static std::string Narrow(const wchar_t *text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &s[0], n, nullptr, nullptr);
    s.resize((size_t)n - 1);
    return s;
}

std::wstring WidePath(const char *utf8) { return Widen(utf8); }

FILE *OpenFileUtf8(const char *name, const char *mode)
{
    if (!name || !mode)
        return nullptr;
    return _wfopen(Widen(name).c_str(), Widen(mode).c_str());
}

static bool HasHandle(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

static bool Exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

static std::vector<std::string> Arguments;
static std::vector<char *> ArgumentPointers;

void StartProcess(int *argc, char ***argv, const char *dataFolder)
{
    // The C runtime cut the command line in the ANSI code page; take it
    // again from the wide one, so any file name survives.
    int n = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide) {
        Arguments.clear();
        for (int i = 0; i < n; i++)
            Arguments.push_back(Narrow(wide[i]));
        LocalFree(wide);
        ArgumentPointers.clear();
        for (std::string &a : Arguments)
            ArgumentPointers.push_back(&a[0]);
        ArgumentPointers.push_back(nullptr);
        *argc = n;
        *argv = ArgumentPointers.data();
    }

    // A window program has no console. Started from one (--help, the
    // headless runs), it writes there; redirected output stays redirected.
    if ((!HasHandle(STD_OUTPUT_HANDLE) || !HasHandle(STD_ERROR_HANDLE)) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!HasHandle(STD_OUTPUT_HANDLE) || _fileno(stdout) < 0)
            std::freopen("CONOUT$", "w", stdout);
        if (!HasHandle(STD_ERROR_HANDLE) || _fileno(stderr) < 0)
            std::freopen("CONOUT$", "w", stderr);
    }

    // Explorer starts a program in its own folder, but the Run box, a
    // dropped file or a bare shortcut may not: then the game's folder is
    // the one that holds its data, and its save goes there too.
    if (*argc > 1 || !dataFolder)
        return;
    std::wstring data = Widen(dataFolder);
    if (Exists(data) || Exists(data + L".dat"))
        return;
    std::vector<wchar_t> self(MAX_PATH);
    for (;;) {
        DWORD got = GetModuleFileNameW(nullptr, self.data(), (DWORD)self.size());
        if (got == 0)
            return;
        if (got < self.size())
            break;
        self.resize(self.size() * 2);
    }
    std::wstring folder(self.data());
    size_t slash = folder.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return;
    folder.resize(slash);
    if (Exists(folder + L"\\" + data) || Exists(folder + L"\\" + data + L".dat"))
        SetCurrentDirectoryW(folder.c_str());
}

#else

FILE *OpenFileUtf8(const char *name, const char *mode)
{
    if (!name || !mode)
        return nullptr;
    return std::fopen(name, mode);
}

void StartProcess(int *, char ***, const char *) {}

#endif
