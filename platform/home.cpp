// SPDX-License-Identifier: MIT
// home.cpp -- where an installed program plays. Installed, the program
// has its data beside it (<bin>/../share/quarrowind, holding qddat/ or
// qddat.dat) and plays in the player's own folder, $XDG_DATA_HOME/quarrowind
// or ~/.local/share/quarrowind, made on the first start. The save file is
// then the player's, and one install serves every user.
//
// The data is not copied or linked into that folder: the kit reads what the
// working folder lacks from the installed one (SetDataSearchFolder). A link
// would have to be mended whenever the install moves, and two installs of
// different versions would fight over it; a search folder always belongs to
// the program that runs, and a file the player puts in their own qddat/
// still comes first, as the working folder's rule says.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#if defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif
#if !defined(_WIN32) && defined(QW_INSTALL_DATA_FROM_BIN)
#define QW_INSTALLABLE 1
#include <SDL.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef QW_INSTALLABLE

static bool IsFolder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool IsFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The installed data's folder, or "" when this program is not installed
// (a build folder's program plays where it was started).
static const std::string &InstalledData()
{
    static bool looked = false;
    static std::string data;
    if (looked)
        return data;
    looked = true;
    char *base = SDL_GetBasePath();   // the program's own folder, links resolved
    if (!base)
        return data;
    std::string folder = std::string(base) + QW_INSTALL_DATA_FROM_BIN;
    SDL_free(base);
    if (IsFolder(folder + "/qddat") || IsFile(folder + "/qddat.dat"))
        data = folder;
    return data;
}

// Only absolute paths count, as the XDG rules say; anything else in the
// environment is ignored rather than taken relative to wherever we are.
static std::string PlayerFolder()
{
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/quarrowind";
    const char *home = std::getenv("HOME");
    std::string base;
    if (home && home[0] == '/') {
        base = home;
    } else {
        struct passwd *pw = getpwuid(getuid());
        if (pw && pw->pw_dir && pw->pw_dir[0] == '/')
            base = pw->pw_dir;
    }
    return base.empty() ? "" : base + "/.local/share/quarrowind";
}

// mkdir -p, private to the player as the XDG folders are.
static bool MakeFolders(const std::string &path)
{
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/')
            continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (IsFolder(path))
        return true;
    errno = ENOTDIR;
    return false;
}

// The save is the player's alone: like ssh with a key's folder, a folder
// that is a link (it could lead anywhere), that someone else owns, or that
// others may write to or read is not used as found. Checked on what was
// entered, so the folder cannot change between the look and the use.
static bool PrivateFolder(const std::string &folder)
{
    struct stat named, entered;
    const char *fault = nullptr;
    char what[160];
    if (lstat(folder.c_str(), &named) != 0 || stat(".", &entered) != 0) {
        fault = "cannot be looked at";
    } else if (S_ISLNK(named.st_mode) || named.st_ino != entered.st_ino || named.st_dev != entered.st_dev) {
        fault = "is a link; make it a folder of your own";
    } else if (entered.st_uid != geteuid()) {
        std::snprintf(what, sizeof what, "belongs to user %ld, not to you (%ld); make it your own",
                      (long)entered.st_uid, (long)geteuid());
        fault = what;
    } else if (entered.st_mode & 077) {
        std::snprintf(what, sizeof what, "is open to %s (mode %03o); chmod 700 it",
                      (entered.st_mode & 070) && (entered.st_mode & 007) ? "group and others"
                      : (entered.st_mode & 070)                           ? "its group"
                                                                          : "others",
                      (unsigned)(entered.st_mode & 0777));
        fault = what;
    }
    if (!fault)
        return true;
    std::fprintf(stderr, "quarrowind: the folder %s %s; playing in the current folder\n", folder.c_str(), fault);
    return false;
}

const char *ArgumentPath(const char *name)
{
    static std::deque<std::string> Kept;   // the pointers handed out stay valid
    if (!name || !*name || name[0] == '/' || InstalledData().empty())
        return name;
    char *here = getcwd(nullptr, 0);
    if (!here)
        return name;
    Kept.push_back(std::string(here) + "/" + name);
    std::free(here);
    return Kept.back().c_str();
}

int EnterPlayerFolder()
{
    const std::string &data = InstalledData();
    if (data.empty())
        return 0;
    SetDataSearchFolder(data.c_str());
    std::string folder = PlayerFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "quarrowind: neither XDG_DATA_HOME nor HOME names a folder to keep "
                             "the save in; playing in the current folder\n");
        return -1;
    }
    char *here = getcwd(nullptr, 0);
    if (!here || !MakeFolders(folder) || chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "quarrowind: cannot use the folder %s (%s); playing in the current folder\n",
                     folder.c_str(), std::strerror(errno));
        std::free(here);
        return -1;
    }
    bool refused = !PrivateFolder(folder) && chdir(here) == 0;
    std::free(here);
    return refused ? -1 : 1;
}

#elif defined(__EMSCRIPTEN__)

// In the browser the page lays the folders out (web/page.js): the data
// archive in /data, the player's folder /save kept in IndexedDB, and the
// files its address names in /run, where the program starts.

const char *ArgumentPath(const char *name)
{
    static std::deque<std::string> Kept;
    if (!name || !*name || name[0] == '/')
        return name;
    Kept.push_back("/run/" + std::string(name));
    return Kept.back().c_str();
}

int EnterPlayerFolder()
{
    SetDataSearchFolder("/data");
    if (chdir("/save") != 0) {
        std::fprintf(stderr, "quarrowind: the page made no save folder (%s); saves will not be kept\n",
                     std::strerror(errno));
        return -1;
    }
    return 1;
}

#elif defined(_WIN32)

// --- Windows -----------------------------------------------------------------
// The program of the zip finds its data beside itself (SDL_GetBasePath),
// whatever folder it was started from and whatever its command line, and
// plays in the player's own folder, %APPDATA%\Quarrowind\ (SDL_GetPrefPath,
// made on the first start): the save, gamecontrollerdb.txt and the settings
// are the player's, and the zip may lie where its user cannot write. A
// portable copy plays beside the program instead: one with a file
// portable.txt there, or one that already keeps its qdww.sav there, as
// every copy before 1.0 did (its player keeps the save they have). A
// program in its build folder (CMakeCache.txt beside it) plays where it is
// started, as the Linux one does: that is how its tests run.

#include <SDL.h>
#include <windows.h>

static std::wstring Wide(const std::string &utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
    w.resize((size_t)n - 1);
    return w;
}

static std::string Utf8(const wchar_t *wide)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &s[0], n, nullptr, nullptr);
    s.resize((size_t)n - 1);
    return s;
}

static bool Exists(const std::string &path)
{
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The program's own folder with its trailing backslash; "" when SDL cannot
// tell.
static const std::string &ProgramFolder()
{
    static bool looked = false;
    static std::string folder;
    if (!looked) {
        looked = true;
        if (char *base = SDL_GetBasePath()) {
            folder = base;
            SDL_free(base);
        }
    }
    return folder;
}

enum PlayPlace { PlayWhereStarted, PlayBesideProgram, PlayInPlayersFolder };

static PlayPlace WhereToPlay()
{
    const std::string &own = ProgramFolder();
    if (own.empty() || Exists(own + "CMakeCache.txt"))
        return PlayWhereStarted;
    if (Exists(own + "portable.txt") || Exists(own + "qdww.sav"))
        return PlayBesideProgram;
    return PlayInPlayersFolder;
}

static bool IsAbsolute(const char *name)
{
    return name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':');
}

const char *ArgumentPath(const char *name)
{
    static std::deque<std::string> Kept;   // the pointers handed out stay valid
    if (!name || !*name || IsAbsolute(name) || WhereToPlay() == PlayWhereStarted)
        return name;
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0)
        return name;
    std::wstring here(n, L'\0');
    here.resize(GetCurrentDirectoryW(n, &here[0]));
    Kept.push_back(Utf8(here.c_str()) + "\\" + name);
    return Kept.back().c_str();
}

int EnterPlayerFolder()
{
    PlayPlace place = WhereToPlay();
    if (place == PlayWhereStarted)
        return 0;
    const std::string &own = ProgramFolder();
    if (Exists(own + "qddat") || Exists(own + "qddat.dat"))
        SetDataSearchFolder(own.substr(0, own.size() - 1).c_str());
    std::string folder = own;
    if (place == PlayInPlayersFolder) {
        char *pref = SDL_GetPrefPath("", "Quarrowind");
        if (!pref) {
            std::fprintf(stderr, "quarrowind: cannot make the player's folder %%APPDATA%%\\Quarrowind (%s); "
                                 "playing in the current folder\n", SDL_GetError());
            return -1;
        }
        folder = pref;
        SDL_free(pref);
    }
    if (!SetCurrentDirectoryW(Wide(folder).c_str())) {
        std::fprintf(stderr, "quarrowind: cannot use the folder %s; playing in the current folder\n",
                     folder.c_str());
        return -1;
    }
    return 1;
}

#else

const char *ArgumentPath(const char *name) { return name; }
int EnterPlayerFolder() { return 0; }

#endif

// --- the settings file -------------------------------------------------------
// Installed, the settings are configuration and go where the XDG rules put
// it, apart from the save; otherwise they lie beside the save, in the
// folder the game plays in.

std::string ConfigFolderFrom(const char *xdgConfigHome, const char *home)
{
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/quarrowind";
    if (home && home[0] == '/')
        return std::string(home) + "/.config/quarrowind";
    return "";
}

std::string SettingsFile()
{
#ifdef QW_INSTALLABLE
    if (!InstalledData().empty()) {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            struct passwd *pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        std::string folder = ConfigFolderFrom(std::getenv("XDG_CONFIG_HOME"), home);
        if (!folder.empty())
            return folder + "/settings.ini";
    }
#endif
    return "settings.ini";
}
