// SPDX-License-Identifier: MIT
// files.cpp -- the kit's file access: the data folder, or its keyed
// archive "<folder>.<ext>" when the folder lacks the file. Every read of
// the archive is bounds-checked; a damaged archive reads as missing files.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <zlib.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

std::wstring WidePath(const char *utf8);   // process.cpp
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

static bool ArchiveOn = false;
static std::string ArchiveExt = "dat";
static std::string ArchiveKey = "00000000";

struct ArchiveEntry {
    uint32_t offset, size, crc;
};
struct LoadedArchive {
    bool tried = false;
    bool valid = false;
    std::vector<unsigned char> data;   // decrypted
    std::map<std::string, ArchiveEntry> entries;
};
static std::map<std::string, LoadedArchive> Archives;   // by folder, as its path is read
static std::string SearchFolder;                         // "" or a folder ending in '/'

int SetArchiveUse(int on) { ArchiveOn = on != 0; Archives.clear(); return 0; }
int SetArchiveExtension(const char *ext) { ArchiveExt = ext ? ext : ""; Archives.clear(); return 0; }
int SetArchiveKey(const char *key) { ArchiveKey = key ? key : ""; Archives.clear(); return 0; }

// zlib's crc32 takes a 32-bit length: larger runs go in slices.
uint32_t ArchiveCrc32(const unsigned char *data, size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        uInt n = size > 0x40000000u ? 0x40000000u : (uInt)size;
        crc = crc32(crc, data, n);
        data += n;
        size -= n;
    }
    return (uint32_t)crc;
}

static uint64_t SplitMix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A position-addressable keystream, so any slice can be decoded alone.
void ArchiveCrypt(unsigned char *data, size_t size, size_t position, const char *key)
{
    uint64_t seed = 1469598103934665603ull;
    for (const char *p = key; *p; p++)
        seed = (seed ^ (unsigned char)*p) * 1099511628211ull;
    uint64_t block = ~0ull, stream = 0;
    for (size_t i = 0; i < size; i++) {
        size_t pos = position + i;
        if (pos / 8 != block) {
            block = pos / 8;
            stream = SplitMix(seed + block);
        }
        data[i] ^= (unsigned char)(stream >> (8 * (pos % 8)));
    }
}

// --- whole files, each within a limit -------------------------------------

static char ReadError[200];

const char *FileReadError() { return ReadError; }

static bool Refused(const char *why)
{
    std::snprintf(ReadError, sizeof ReadError, "%s", why);
    return false;
}

static void SayBytes(char *out, size_t size, unsigned long long bytes)
{
    if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0)
        std::snprintf(out, size, "%llu MB", bytes >> 20);
    else if (bytes >= 1024 && bytes % 1024 == 0)
        std::snprintf(out, size, "%llu KB", bytes >> 10);
    else
        std::snprintf(out, size, "%llu bytes", bytes);
}

static bool TooLarge(unsigned long long limit)
{
    char amount[40];
    SayBytes(amount, sizeof amount, limit);
    std::snprintf(ReadError, sizeof ReadError, "larger than the %s a file of its kind may hold", amount);
    return false;
}

// Opens a regular file for reading. The type and the size are those of
// what was opened, not of a name looked at before: a pipe, a device or a
// folder is refused without a byte read (a pipe would wait for ever,
// /dev/zero never ends).
static FILE *OpenRegular(const char *name, unsigned long long *size)
{
    ReadError[0] = 0;
    if (!name || !*name) {
        Refused("no file named");
        return nullptr;
    }
#if defined(_WIN32)
    FILE *f = OpenFileUtf8(name, "rb");
    if (!f) {
        int error = errno;
        DWORD attributes = GetFileAttributesW(WidePath(name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            Refused("a folder, not a file");   // which _wfopen calls "Permission denied"
        else
            Refused(error == ENOENT ? "not found" : std::strerror(error));
        return nullptr;
    }
    struct _stat64 st;
    bool got = _fstat64(_fileno(f), &st) == 0;
    if (!got || !(st.st_mode & _S_IFREG)) {
        std::fclose(f);
        Refused(got && (st.st_mode & _S_IFDIR) ? "a folder, not a file" : "not a regular file");
        return nullptr;
    }
#else
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Refused(errno == ENOENT ? "not found" : std::strerror(errno));
        return nullptr;
    }
    struct stat st;
    bool got = fstat(fd, &st) == 0;
    if (!got || !S_ISREG(st.st_mode)) {
        close(fd);
        Refused(got && S_ISDIR(st.st_mode) ? "a folder, not a file"
                                           : "not a regular file (a device, a pipe or a socket)");
        return nullptr;
    }
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        Refused(std::strerror(errno));
        close(fd);
        return nullptr;
    }
#endif
    *size = (unsigned long long)st.st_size;
    return f;
}

// A file larger than the limit is refused before it is read; one that
// grows while it is read is cut off at the limit and refused all the same.
template <typename Bytes>
static bool ReadLimited(const char *name, size_t limit, Bytes &out)
{
    out.clear();
    unsigned long long size = 0;
    FILE *f = OpenRegular(name, &size);
    if (!f)
        return false;
    if (size > limit) {
        std::fclose(f);
        return TooLarge(limit);
    }
    out.reserve((size_t)size);
    unsigned char buf[65536];
    size_t n;
    bool over = false;
    while (!over && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        over = n > limit - out.size();
        if (!over)
            out.insert(out.end(), buf, buf + n);
    }
    bool failed = std::ferror(f) != 0;
    int error = errno;
    std::fclose(f);
    if (over || failed) {
        out.clear();
        return over ? TooLarge(limit) : Refused(std::strerror(error));
    }
    return true;
}

long ReadFileStart(const char *name, unsigned char *out, size_t size)
{
    unsigned long long whole = 0;
    FILE *f = OpenRegular(name, &whole);
    if (!f)
        return -1;
    size_t n = std::fread(out, 1, size, f);
    bool failed = n < size && std::ferror(f);
    int error = errno;
    std::fclose(f);
    if (failed) {
        Refused(std::strerror(error));
        return -1;
    }
    return (long)n;
}

bool ReadWholeFile(const char *name, size_t limit, std::vector<unsigned char> &out)
{
    return ReadLimited(name, limit, out);
}

bool ReadWholeFile(const char *name, size_t limit, std::string &out)
{
    return ReadLimited(name, limit, out);
}

static uint32_t ReadU32(const std::vector<unsigned char> &d, size_t at)
{
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
}

static void ParseArchive(LoadedArchive &a)
{
    std::vector<unsigned char> &d = a.data;
    if (d.size() < 12 || std::memcmp(d.data(), "QWDA", 4) != 0 || ReadU32(d, 4) != 1)
        return;
    uint32_t count = ReadU32(d, 8);
    ArchiveCrypt(d.data() + 12, d.size() - 12, 0, ArchiveKey.c_str());
    size_t at = 12;
    std::map<std::string, ArchiveEntry> entries;
    for (uint32_t i = 0; i < count; i++) {
        if (d.size() - at < 4)
            return;
        uint32_t len = ReadU32(d, at);
        at += 4;
        if (len == 0 || len > 1024 || d.size() - at < (size_t)len + 12)
            return;
        std::string name((const char *)d.data() + at, len);
        at += len;
        ArchiveEntry e{ReadU32(d, at), ReadU32(d, at + 4), ReadU32(d, at + 8)};
        at += 12;
        if (e.offset > d.size() || e.size > d.size() - e.offset)
            return;
        entries[name] = e;
    }
    a.entries = std::move(entries);
    a.valid = true;
}

// `root` is "" for the working folder, or a search folder ending in '/'.
static bool ReadFromArchive(const std::string &root, const std::string &name,
                            std::vector<unsigned char> &out, size_t limit)
{
    Refused("not found");
    size_t slash = name.find('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    std::string folder = root + name.substr(0, slash), inner = name.substr(slash + 1);
    LoadedArchive &a = Archives[folder];
    if (!a.tried) {
        a.tried = true;
        std::string file = folder + "." + ArchiveExt;
        if (ReadWholeFile(file.c_str(), ArchiveFileLimit, a.data))
            ParseArchive(a);
        else if (std::strcmp(ReadError, "not found") != 0)
            // Said once: every file it holds reads as missing from now on.
            std::fprintf(stderr, "quarrowind: cannot use the archive %s: %s\n", file.c_str(), ReadError);
        Refused("not found");
    }
    if (!a.valid)
        return false;
    auto it = a.entries.find(inner);
    if (it == a.entries.end())
        return false;
    const ArchiveEntry &e = it->second;
    if (e.size > limit)
        return TooLarge(limit);
    const unsigned char *p = a.data.data() + e.offset;
    if (ArchiveCrc32(p, e.size) != e.crc)
        return false;
    out.assign(p, p + e.size);
    return true;
}

// A file of the folder that is there but refused is not looked for in the
// archive: the player put it there, and should hear why it is not used.
static int ReadFromFolder(const std::string &path, size_t limit, std::vector<unsigned char> &out)
{
    if (ReadWholeFile(path.c_str(), limit, out))
        return 1;
    return std::strcmp(ReadError, "not found") == 0 ? 0 : -1;
}

bool KitReadFile(const char *name, std::vector<unsigned char> &out, size_t limit)
{
    ReadError[0] = 0;
    if (!name || !*name)
        return Refused("not found");
    std::string path(name);
    for (char &c : path)
        if (c == '\\')
            c = '/';
    // Only names inside the working folder: the data is ours, not a path
    // from outside, but keep it that way.
    if (path[0] == '/' || path.find("..") != std::string::npos)
        return Refused("not found");
    std::string roots[2] = {"", SearchFolder};
    for (int i = 0; i < (SearchFolder.empty() ? 1 : 2); i++) {
        int got = ReadFromFolder(roots[i] + path, limit, out);
        if (got != 0)
            return got > 0;
        if (ArchiveOn && ReadFromArchive(roots[i], path, out, limit))
            return true;
        if (std::strcmp(ReadError, "not found") != 0)
            return false;
    }
    return Refused("not found");
}

void SetDataSearchFolder(const char *folder)
{
    SearchFolder = folder && *folder ? std::string(folder) + "/" : "";
}

// --- the save file's system calls -----------------------------------------

// The name's own mark: a link is left as it is (the save renames a file
// over the link itself, and the file it points to is not the game's).
void MakeFileWritable(const char *name)
{
#if defined(_WIN32)
    // Normal, as the game always did: a hidden or system file could not be
    // written over either.
    std::wstring path = WidePath(name);
    DWORD attributes = GetFileAttributesW(path.c_str());
    const DWORD barring = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (attributes & barring))
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    struct stat st;
    if (lstat(name, &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        chmod(name, st.st_mode | S_IWUSR);
#endif
}

FILE *CreateFileBeside(const char *name, std::string &made)
{
    made.clear();
#if defined(_WIN32)
    long pid = (long)GetCurrentProcessId();
#else
    long pid = (long)getpid();
#endif
    for (int n = 0; n < 100; n++) {
        std::string path = std::string(name) + "." + std::to_string(pid) + "." + std::to_string(n) + ".tmp";
#if defined(_WIN32)
        int fd = -1;
        if (_wsopen_s(&fd, WidePath(path.c_str()).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                      _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0)
            fd = -1;
#else
        int fd = open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0666);
#endif
        if (fd < 0) {
            if (errno == EEXIST)
                continue;   // a link, or what a killed game left: not ours to touch
            return nullptr;
        }
        FILE *f = fdopen(fd, "wb");
        if (!f) {
            int error = errno;
            close(fd);
            std::remove(path.c_str());
            errno = error;
            return nullptr;
        }
        made = path;
        return f;
    }
    errno = EEXIST;
    return nullptr;
}

bool FlushFileToDisk(FILE *file)
{
    if (std::fflush(file) != 0)
        return false;
#if defined(_WIN32)
    HANDLE h = (HANDLE)_get_osfhandle(_fileno(file));
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h) != 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

#if defined(__EMSCRIPTEN__)
// In the browser the folder the game plays in is kept in IndexedDB
// (web/page.js mounts it): what is written there lasts once it is written
// back, so a file replaced durably waits for that. Every file the game
// keeps (the save, the settings) comes this way.
EM_ASYNC_JS(int, WriteBackPlayerFolder, (), {
    try {
        await new Promise((done, fail) => FS.syncfs(false, (e) => (e ? fail(e) : done())));
        return 1;
    } catch (e) {
        err('quarrowind: the browser did not keep the files: ' + e);
        return 0;
    }
});

static void SyncFolderOf(const char *)
{
    WriteBackPlayerFolder();
}
#elif !defined(_WIN32)
// A rename lasts through a power cut only once the folder that holds the
// file is on the disk too.
static void SyncFolderOf(const char *name)
{
    std::string path(name);
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
#endif

bool PlaceFileDurably(const char *from, const char *to)
{
#if defined(_WIN32)
    return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
#elif defined(__EMSCRIPTEN__)
    // The browser's file system has no links, and the page's one thread is
    // the only one that writes its folder: nothing comes between the look
    // and the rename.
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (std::rename(from, to) != 0)
        return false;
    SyncFolderOf(to);
    return true;
#else
    // A hard link is made only where the name is free, in one step; the
    // temporary name then goes. Where the file system has no links, the
    // rename that refuses to replace.
    if (link(from, to) == 0) {
        unlink(from);
    } else if (errno == EEXIST) {
        return false;
    } else {
#if defined(RENAME_NOREPLACE)
        if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0)
            return false;
#else
        return false;
#endif
    }
    SyncFolderOf(to);
    return true;
#endif
}

bool ReplaceFileDurably(const char *from, const char *to)
{
#if defined(_WIN32)
    // A write-through rename over the old file: one step on NTFS, and when
    // it fails both files are as they were. (ReplaceFileW can fail halfway,
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT, with no file left under the name.)
    return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    if (std::rename(from, to) != 0)
        return false;
    SyncFolderOf(to);
    return true;
#endif
}
