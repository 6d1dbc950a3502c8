// SPDX-License-Identifier: MIT
// test_install.cpp -- the game installed as a Linux program: `cmake
// --install` into a scratch prefix, the desktop entry, icons and AppStream
// metadata checked by their own validators, the installed program started
// headless from a fresh home folder, and the Debian package built and
// unpacked. Programs are started without a shell, with exactly the
// environment given, so crafted values reach the game as they are.
#ifdef QW_CMAKE

#include "platform/platform.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

const char *const AppId = QW_APP_ID;
const int IconSizes[] = {16, 32, 48, 64, 128, 256, 512};

// Runs argv[0] (a path) in `cwd` with exactly `env` (nullptr: this
// process's own), its output in cwd/stdout.txt and cwd/stderr.txt.
// Returns the exit status, or -1000 when it did not end by itself.
int Spawn(const std::vector<std::string> &argv, const std::string &cwd,
          const std::vector<std::string> *env = nullptr)
{
    std::vector<char *> args, vars;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    if (env) {
        for (const std::string &v : *env)
            vars.push_back(const_cast<char *>(v.c_str()));
        vars.push_back(nullptr);
    }
    std::string out = cwd + "/stdout.txt", err = cwd + "/stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(cwd.c_str()) != 0)
            _exit(127);
        execve(args[0], args.data(), env ? vars.data() : environ);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1000;
    return WEXITSTATUS(status);
}

bool IsFile(const std::string &p) { return fs::is_regular_file(p); }

// The names in a folder, sorted; none when it is not there.
std::vector<std::string> Listing(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &e : fs::directory_iterator(dir, error))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool ReadRgba(const std::string &file, std::vector<uint8_t> &rgba, int &width, int &height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    width = (int)image.width;
    height = (int)image.height;
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

// Width and height from a PNG's header; 0 when it is not a PNG.
std::pair<int, int> PngSize(const std::string &path)
{
    std::string b = ReadFileText(path);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto u32 = [&](int at) {
        return (int)((unsigned char)b[at] << 24 | (unsigned char)b[at + 1] << 16 |
                     (unsigned char)b[at + 2] << 8 | (unsigned char)b[at + 3]);
    };
    return {u32(16), u32(20)};
}

// The lines of the file that start with `key`=, without the key.
std::vector<std::string> Values(const std::string &file, const std::string &key)
{
    std::vector<std::string> out;
    std::stringstream in(ReadFileText(file));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            out.push_back(line.substr(key.size() + 1));
    return out;
}

class InstallTest : public ::testing::Test {
protected:
    std::string work;     // the test's scratch folder
    std::string prefix;   // what `cmake --install` filled

    void SetUp() override
    {
        work = MakeWorkDir(std::string("install_") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(work.empty());
        fs::remove(work + "/qddat");   // nothing here but what each case makes
        prefix = work + "/prefix";
        ASSERT_EQ(Spawn({QW_CMAKE, "--install", QW_BUILD_DIR, "--prefix", prefix}, work), 0)
            << ReadFileText(work + "/stdout.txt") << ReadFileText(work + "/stderr.txt");
    }

    // A fresh folder under the scratch folder.
    std::string Fresh(const std::string &name)
    {
        std::string dir = work + "/" + name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    // The installed program, headless for a few frames, from `cwd`, with
    // only the environment given (and a PATH).
    int Play(const std::string &program, const std::string &cwd, std::vector<std::string> env,
             const std::vector<std::string> &extra = {})
    {
        env.push_back("PATH=/usr/bin:/bin");
        std::vector<std::string> argv = {program, "--headless", "--frames", "10"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return Spawn(argv, cwd, &env);
    }
};

} // namespace

TEST_F(InstallTest, EveryFileInItsPlaceAndTheValidatorsPass)
{
    EXPECT_EQ(access((prefix + "/bin/quarrowind").c_str(), X_OK), 0);
    if (QW_ARCHIVE_INSTALLED)
        EXPECT_TRUE(IsFile(prefix + "/share/quarrowind/qddat.dat"));
    else
        for (const char *f : {"qd_col.png", "se00.wav", "se17.wav", "qdbgm00.ogg", "qdbgm04.ogg"})
            EXPECT_TRUE(IsFile(prefix + "/share/quarrowind/qddat/" + f)) << f;

    for (const char *f : {"share/man/man6/quarrowind.6.gz", "share/doc/quarrowind/copyright",
                          "share/doc/quarrowind/changelog.gz"})
        EXPECT_TRUE(IsFile(prefix + "/" + f)) << f;

    std::string desktop = prefix + "/share/applications/" + AppId + ".desktop";
    std::string metainfo = prefix + "/share/metainfo/" + AppId + ".metainfo.xml";
    ASSERT_TRUE(IsFile(desktop));
    ASSERT_TRUE(IsFile(metainfo));
    for (int size : IconSizes) {
        std::string icon = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                           "/apps/" + AppId + ".png";
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
    }
    // The icon is the hero facing down as the tile sheet draws him (helmet
    // 48 and 49 over body 40 and 41), clear where the sheet is blue, and
    // enlarged by whole multiples.
    std::vector<uint8_t> sheet, icon;
    int sw = 0, sh = 0, iw = 0, ih = 0;
    ASSERT_TRUE(ReadRgba(QW_DATA_DIR "/qd_col.png", sheet, sw, sh));
    const int tiles[2][2] = {{48, 49}, {40, 41}};
    for (int size : {16, 256}) {
        std::string file = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                           "/apps/" + AppId + ".png";
        ASSERT_TRUE(ReadRgba(file, icon, iw, ih)) << file;
        int k = size / 16, wrong = 0, clear = 0;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                int t = tiles[y / k / 8][x / k / 8];
                const uint8_t *s = &sheet[((size_t)(8 * (t / 16) + y / k % 8) * sw + 8 * (t % 16) + x / k % 8) * 4];
                const uint8_t *p = &icon[((size_t)y * size + x) * 4];
                bool blue = s[0] == 0 && s[1] == 0 && s[2] == 255;
                clear += blue;
                wrong += blue ? p[3] != 0 : (p[3] != 255 || std::memcmp(p, s, 3) != 0);
            }
        EXPECT_EQ(wrong, 0) << size;
        EXPECT_GT(clear, 0) << size;
        EXPECT_LT(clear, size * size / 2) << size;
    }
    EXPECT_EQ(Values(desktop, "Icon"), std::vector<std::string>{AppId});
    EXPECT_EQ(Values(desktop, "Exec"), std::vector<std::string>{"quarrowind"});
    EXPECT_EQ(Values(desktop, "StartupWMClass"), std::vector<std::string>{"quarrowind"});
    EXPECT_NE(ReadFileText(metainfo).find(std::string("<launchable type=\"desktop-id\">") + AppId + ".desktop<"),
              std::string::npos);
    EXPECT_NE(ReadFileText(metainfo).find("<release version=\"" QW_VERSION "\""), std::string::npos);

    EXPECT_EQ(Spawn({"/usr/bin/desktop-file-validate", desktop}, work), 0) << ReadFileText(work + "/stdout.txt");
    EXPECT_EQ(ReadFileText(work + "/stdout.txt"), "") << "no hints either";
    // Not even a pedantic note. (--no-net: the screenshots' and homepage's
    // URLs are the builder's to serve, not this machine's to reach.)
    EXPECT_EQ(Spawn({"/usr/bin/appstreamcli", "validate", "--no-net", "--pedantic", "--explain", metainfo}, work),
              0)
        << ReadFileText(work + "/stdout.txt");
    for (const char *level : {"E: ", "W: ", "I: ", "P: "})
        EXPECT_EQ(ReadFileText(work + "/stdout.txt").find(level), std::string::npos)
            << ReadFileText(work + "/stdout.txt");
}

// The installed program keeps its save in the player's folder and makes
// that folder on its first start; names given on its command line are
// those of the folder it was started in. Nothing lands beside the program
// or its data, and the data is not copied.
TEST_F(InstallTest, InstalledGameKeepsItsSaveInThePlayersFolder)
{
    std::string program = prefix + "/bin/quarrowind";
    struct Case {
        const char *name;
        std::string xdg;          // "-": not set
        std::string saveUnder;    // below the case's folder
    } cases[] = {
        {"home", "-", "home/.local/share/quarrowind"},
        {"xdg", "@/xdg data", "xdg data/quarrowind"},
        {"xdg_empty", "", "home/.local/share/quarrowind"},
        {"xdg_relative", "relative/data", "home/.local/share/quarrowind"},
        // No shell ever sees the value: it is a folder name like any other.
        {"xdg_crafted", "@/x'; touch pwned; echo '$(touch pwned)`touch pwned`",
         "x'; touch pwned; echo '$(touch pwned)`touch pwned`/quarrowind"},
    };
    for (const Case &c : cases) {
        std::string base = Fresh(c.name);
        std::string home = base + "/home", start = base + "/start";
        fs::create_directories(home);
        fs::create_directories(start);
        std::vector<std::string> env = {"HOME=" + home};
        if (c.xdg != "-")
            env.push_back("XDG_DATA_HOME=" + (c.xdg.rfind("@", 0) == 0 ? base + c.xdg.substr(1) : c.xdg));
        // 255: the run's end closes the window on the title.
        EXPECT_EQ(Play(program, start, env, {"--screenshot", "title.png"}), 255)
            << c.name << ": " << ReadFileText(start + "/stderr.txt");
        EXPECT_EQ(ReadFileText(start + "/stderr.txt"), "") << c.name;
        std::string save = base + "/" + c.saveUnder + "/qdww.sav";
        EXPECT_EQ(ReadFileText(save).size(), 88u) << c.name << ": " << save;
        EXPECT_EQ(PngSize(start + "/title.png"), std::make_pair(224, 144)) << c.name;
        // The player's folder holds the save and nothing else.
        EXPECT_EQ(Listing(base + "/" + c.saveUnder), std::vector<std::string>{"qdww.sav"}) << c.name;
        EXPECT_EQ(fs::status(base + "/" + c.saveUnder).permissions() & fs::perms::all, fs::perms::owner_all)
            << c.name;
        for (const std::string &where : {start, prefix + "/bin", prefix + "/share/quarrowind"})
            EXPECT_FALSE(fs::exists(where + "/qdww.sav")) << c.name << ": " << where;
        EXPECT_FALSE(fs::exists(start + "/relative")) << c.name;
        for (const auto &e : fs::recursive_directory_iterator(work))
            EXPECT_NE(e.path().filename(), "pwned") << c.name;
    }

    // A home that cannot hold the folder: said once, and the game plays
    // in the folder it was started in, on the installed data.
    std::string broken = Fresh("broken");
    WriteFileText(broken + "/home", "a file, not a folder");
    EXPECT_EQ(Play(program, broken, {"HOME=" + broken + "/home"}), 255);
    EXPECT_NE(ReadFileText(broken + "/stderr.txt").find("cannot use the folder " + broken + "/home/.local"),
              std::string::npos)
        << ReadFileText(broken + "/stderr.txt");
    EXPECT_EQ(ReadFileText(broken + "/qdww.sav").size(), 88u);

    // A player's folder that is not the player's alone is refused, as ssh
    // refuses a key's folder: in one line naming it and what to do, and
    // the game plays in the folder it was started in.
    const struct { const char *name; const char *says; } refused[] = {
        {"link", "is a link; make it a folder of your own"},
        {"group", "is open to its group (mode 770); chmod 700 it"},
        {"others", "is open to others (mode 705); chmod 700 it"},
        {"owner", "belongs to user 4242, not to you"},
    };
    for (auto r : refused) {
        std::string base = Fresh(std::string("refused_") + r.name);
        std::string folder = base + "/xdg/quarrowind", start = base + "/start";
        fs::create_directories(start);
        fs::create_directories(base + "/elsewhere");
        fs::create_directories(base + "/xdg");
        if (std::string(r.name) == "link") {
            fs::create_directory_symlink(base + "/elsewhere", folder);
        } else {
            fs::create_directories(folder);
            chmod(folder.c_str(), std::string(r.name) == "group" ? 0770 : std::string(r.name) == "others" ? 0705 : 0700);
            if (std::string(r.name) == "owner" && (geteuid() != 0 || chown(folder.c_str(), 4242, 4242) != 0))
                continue;   // only root can give a folder away
        }
        EXPECT_EQ(Play(program, start, {"HOME=" + base, "XDG_DATA_HOME=" + base + "/xdg"}), 255) << r.name;
        EXPECT_EQ(ReadFileText(start + "/stderr.txt"),
                  "quarrowind: the folder " + folder + " " + r.says +
                      (std::string(r.name) == "owner" ? " (" + std::to_string(geteuid()) + "); make it your own" : "") +
                      "; playing in the current folder\n") << r.name;
        EXPECT_EQ(ReadFileText(start + "/qdww.sav").size(), 88u) << r.name;
        EXPECT_FALSE(fs::exists(folder + "/qdww.sav")) << r.name;
        EXPECT_FALSE(fs::exists(base + "/elsewhere/qdww.sav")) << r.name;
    }

    // The second start reads the save it made: a key given to SHOT there
    // is the game's.
    std::string base = work + "/home", folder = base + "/home/.local/share/quarrowind";
    std::string bytes = ReadFileText(folder + "/qdww.sav");
    ASSERT_EQ(bytes.size(), 88u);
    bytes[72] = 0;
    bytes[73] = 1;   // KeyShot = 256
    WriteFileText(folder + "/qdww.sav", bytes);
    EXPECT_EQ(Play(program, base + "/start", {"HOME=" + base + "/home"}, {"--dump-state", "s.json"}), 255);
    EXPECT_EQ(ReadDump(base + "/start/s.json")["KeyShot"].num(), 256);
}

// The data may be installed as the keyed archive instead, and a program
// that has no data beside it (as in a build folder) plays where it starts.
TEST_F(InstallTest, ArchiveInstallAndProgramOutsideAnInstall)
{
    std::string program = prefix + "/bin/quarrowind";
    std::string base = Fresh("folder");
    ASSERT_EQ(Play(program, base, {"HOME=" + base}, {"--screenshot", "title.png"}), 255);
    std::string title = ReadFileText(base + "/title.png");
    ASSERT_FALSE(title.empty());

    // An install with the archive only.
    std::string packed = Fresh("packed");
    fs::create_directories(packed + "/bin");
    fs::create_directories(packed + "/share/quarrowind");
    fs::copy_file(program, packed + "/bin/quarrowind");
    ASSERT_EQ(Spawn({QW_BUILD_DIR "/mkarchive", QW_DATA_DIR, packed + "/share/quarrowind/qddat.dat"}, packed), 0);
    ASSERT_EQ(Play(packed + "/bin/quarrowind", packed, {"HOME=" + packed}, {"--screenshot", "title.png"}), 255)
        << ReadFileText(packed + "/stderr.txt");
    EXPECT_EQ(ReadFileText(packed + "/title.png"), title) << "the same title from the archive";
    EXPECT_EQ(ReadFileText(packed + "/.local/share/quarrowind/qdww.sav").size(), 88u);

    // A lone program plays in the folder it was started in, whose data
    // folder it needs.
    std::string lone = Fresh("lone");
    fs::create_directories(lone + "/bin");
    fs::create_directories(lone + "/start");
    fs::copy_file(program, lone + "/bin/quarrowind");
    EXPECT_EQ(Play(lone + "/bin/quarrowind", lone + "/start", {"HOME=" + lone}), 255);
    EXPECT_NE(ReadFileText(lone + "/start/stderr.txt").find("qd_col.png"), std::string::npos);
    fs::create_directory_symlink(QW_DATA_DIR, lone + "/start/qddat");
    EXPECT_EQ(Play(lone + "/bin/quarrowind", lone + "/start", {"HOME=" + lone}), 255);
    EXPECT_EQ(ReadFileText(lone + "/start/qdww.sav").size(), 88u);
    EXPECT_FALSE(fs::exists(lone + "/.local"));
}

// The working folder's data comes first, file by file; the search folder
// fills in what it lacks, from its folder or its archive.
TEST(DataSearchFolder, WorkingFolderFirstThenTheSearchFolder)
{
    std::string work = MakeWorkDir("install_search");
    ASSERT_FALSE(work.empty());
    fs::remove(work + "/qddat");
    fs::create_directories(work + "/installed/qddat");
    fs::create_directories(work + "/packed/src");
    fs::create_directories(work + "/play/qddat");
    WriteFileText(work + "/installed/qddat/a.txt", "installed a");
    WriteFileText(work + "/installed/qddat/b.txt", "installed b");
    WriteFileText(work + "/play/qddat/a.txt", "own a");
    WriteFileText(work + "/packed/src/c.txt", "packed c");
    ASSERT_EQ(Spawn({QW_BUILD_DIR "/mkarchive", work + "/packed/src", work + "/packed/qddat.dat"}, work), 0);

    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir((work + "/play").c_str()), 0);
    char key[24];
    std::snprintf(key, sizeof key, "%08d", (int)QW_ARCHIVE_KEY);
    SetArchiveUse(1);
    SetArchiveKey(key);
    struct Case {
        const char *folder;   // nullptr: no search folder
        const char *name;
        const char *text;     // nullptr: not found
    } cases[] = {
        {nullptr, "qddat/a.txt", "own a"},
        {nullptr, "qddat/b.txt", nullptr},
        {"installed", "qddat/a.txt", "own a"},
        {"installed", "qddat\\b.txt", "installed b"},
        {"installed", "qddat/c.txt", nullptr},
        {"packed", "qddat/c.txt", "packed c"},
        {"packed", "qddat/../qddat/c.txt", nullptr},
    };
    for (const Case &c : cases) {
        SetDataSearchFolder(c.folder ? (work + "/" + c.folder).c_str() : nullptr);
        std::vector<unsigned char> bytes;
        bool found = KitReadFile(c.name, bytes);
        EXPECT_EQ(found, c.text != nullptr) << (c.folder ? c.folder : "no search folder") << " " << c.name;
        if (found && c.text) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.text) << c.name;
        }
    }
    SetDataSearchFolder(nullptr);
    SetArchiveUse(0);
    ASSERT_EQ(chdir(here), 0);
}

// The Debian package from the same rules: its files under /usr, the
// libraries it needs found by dpkg-shlibdeps, and its program, unpacked,
// playing from a fresh home as the installed one does.
TEST_F(InstallTest, DebianPackageHoldsTheInstallAndPlays)
{
    std::string out = Fresh("deb");
    ASSERT_EQ(Spawn({QW_CPACK, "-G", "DEB", "--config", QW_BUILD_DIR "/CPackConfig.cmake", "-B", out}, out), 0)
        << ReadFileText(out + "/stdout.txt") << ReadFileText(out + "/stderr.txt");
    std::string deb;
    for (const auto &e : fs::directory_iterator(out))
        if (e.path().extension() == ".deb")
            deb = e.path().string();
    ASSERT_FALSE(deb.empty());
    EXPECT_NE(deb.find("quarrowind_" QW_PACKAGE_VERSION "_"), std::string::npos) << deb;

    std::string info = Fresh("debinfo");
    ASSERT_EQ(Spawn({"/usr/bin/dpkg-deb", "--field", deb, "Package", "Version", "Section", "Depends"}, info), 0);
    std::string fields = ReadFileText(info + "/stdout.txt");
    EXPECT_NE(fields.find("Package: quarrowind\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Version: " QW_PACKAGE_VERSION "\n"), std::string::npos) << fields;
    EXPECT_NE(fields.find("Section: games\n"), std::string::npos) << fields;
    for (const char *lib : {"libsdl2-2.0-0", "libpng16-16", "libvorbisfile3", "libc6"})
        EXPECT_NE(fields.find(lib), std::string::npos) << lib << " in " << fields;

    std::string root = Fresh("root");
    ASSERT_EQ(Spawn({"/usr/bin/dpkg-deb", "--extract", deb, root}, info), 0) << ReadFileText(info + "/stderr.txt");
    EXPECT_EQ(Listing(root), std::vector<std::string>{"usr"});
    // Every installed file is in the package, at /usr, but the program is
    // in games/ as Debian's games have it; the package's changelog is
    // Debian's.
    for (const auto &e : fs::recursive_directory_iterator(prefix)) {
        if (e.is_regular_file()) {
            std::string path = fs::relative(e.path(), prefix).string();
            if (path == "bin/quarrowind")
                path = "games/quarrowind";
            EXPECT_TRUE(IsFile(root + "/usr/" + path)) << e.path();
        }
    }
    EXPECT_FALSE(fs::exists(root + "/usr/bin"));
    EXPECT_TRUE(IsFile(root + "/usr/share/doc/quarrowind/changelog.Debian.gz"));
    EXPECT_EQ(Spawn({"/usr/bin/desktop-file-validate", root + "/usr/share/applications/" + AppId + ".desktop"}, info),
              0);

    std::string home = Fresh("debhome");
    EXPECT_EQ(Play(root + "/usr/games/quarrowind", home, {"HOME=" + home}), 255) << ReadFileText(home + "/stderr.txt");
    EXPECT_EQ(ReadFileText(home + "/.local/share/quarrowind/qdww.sav").size(), 88u);

    // The hardening Debian expects: bound at start with read-only
    // relocations, position-independent, canaries and checked calls.
    ASSERT_EQ(Spawn({"/usr/bin/readelf", "--wide", "--program-headers", "--dynamic", "--dyn-syms",
                     root + "/usr/games/quarrowind"},
                    info),
              0);
    std::string elf = ReadFileText(info + "/stdout.txt");
    for (const char *mark : {"GNU_RELRO", "BIND_NOW", "PIE", "__stack_chk_fail", "_chk@"}) {
#if defined(__SANITIZE_ADDRESS__)
        if (!std::strcmp(mark, "_chk@"))
            continue;   // the sanitizers' build leaves the checked calls out: they would hide faults from them
#endif
        EXPECT_NE(elf.find(mark), std::string::npos) << mark;
    }

    // What every distribution runs on a package: no error, no warning.
    if (!IsFile("/usr/bin/lintian"))
        GTEST_SKIP() << "lintian is not installed";
    ASSERT_EQ(Spawn({"/usr/bin/lintian", "--pedantic", deb}, info), 0) << ReadFileText(info + "/stdout.txt");
    std::stringstream tags(ReadFileText(info + "/stdout.txt"));
    std::string line;
    while (std::getline(tags, line))
        EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) << line;
}

#endif
