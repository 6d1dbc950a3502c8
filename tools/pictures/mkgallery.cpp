// SPDX-License-Identifier: MIT
// mkgallery -- the gallery's screenshots, taken by the game itself.
//
//   mkgallery [--check] [--only NAME] [--scale N] --game PROGRAM --work DIR TABLE PAGE
//
// TABLE lists the shots, one a line (see tools/pictures/gallery/shots.txt). For
// each, the game runs headless in a fresh folder WORK/NAME that holds only
// a link to qddat/: from the title, or from a state file, through a replay,
// and writes the last picture it showed with --screenshot. That picture is
// scaled by N (default 3) with nearest neighbours and written beside PAGE,
// into the folder of PAGE's name without ".md" (docs/gallery.md:
// docs/gallery/), where pictures of shots no longer in the table are
// removed. The part of PAGE between "<!-- shots -->" and
// "<!-- end of shots -->" is written anew from the table.
//
// --check writes nothing beside PAGE: it runs every shot, and fails if one
// fails, if the page's list is not the table's, or if a picture is missing
// or left over. The pictures themselves are not compared; they change with
// the art.
//
// Runs the game through /bin/sh, so it is for systems with a POSIX shell.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

static const char *const Usage =
    "usage: mkgallery [--check] [--only NAME] [--scale N] --game PROGRAM --work DIR TABLE PAGE\n";
static const char *const BeginMark = "<!-- shots -->";
static const char *const EndMark = "<!-- end of shots -->";

struct Shot {
    std::string name;
    std::string state;    // "" none, else the JSON text
    std::string replay;   // the replay's text
    std::string ends;     // where the run must have been at its end: "LOOP KEY=N ..."
    std::string caption;
    int line;
};

static std::string Trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

static bool ReadText(const fs::path &file, std::string *out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

static bool WriteText(const fs::path &file, const std::string &text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
    return (bool)out.flush();
}

static bool Fail(const std::string &where, const std::string &what)
{
    std::fprintf(stderr, "mkgallery: %s: %s\n", where.c_str(), what.c_str());
    return false;
}

// A file named in a field: no blanks, no ';', and the extension.
static bool NamesFile(const std::string &field, const std::string &ext)
{
    return field.size() > ext.size() && field.find_first_of(" ;{") == std::string::npos &&
           field.compare(field.size() - ext.size(), std::string::npos, ext) == 0;
}

// The first `polls` polls of a replay (all but the last -polls when it is
// negative), without its comments and check points.
static std::string FirstPolls(const std::string &replay, long long polls)
{
    std::vector<std::pair<long long, std::string>> runs;
    long long total = 0;
    std::istringstream in(replay);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        long long count;
        std::string word;
        if (words >> count >> word) {
            runs.push_back({count, word});
            total += count;
        }
    }
    if (polls < 0)
        polls += total;
    std::string out;
    for (size_t i = 0; i < runs.size() && polls > 0; i++) {
        long long take = runs[i].first < polls ? runs[i].first : polls;
        out += std::to_string(take) + " " + runs[i].second + "\n";
        polls -= take;
    }
    return out;
}

// A replay field: "FILE.txt", "FILE.txt:N" (its first N polls),
// "FILE.txt:-N" (all but its last N), "FILE.txt@WORDS" (up to the poll of
// its header's note "# poll N: WORDS", which a re-recording keeps true),
// or the lines themselves joined by ';'.
static bool ReplayText(const fs::path &dir, const std::string &field, std::string *out)
{
    size_t marked = field.find(".txt@");
    if (marked != std::string::npos) {
        if (!ReadText(dir / field.substr(0, marked + 4), out))
            return false;
        size_t at = out->find(": " + field.substr(marked + 5) + "\n");
        size_t line = at == std::string::npos ? at : out->rfind("# poll ", at);
        if (line == std::string::npos)
            return false;
        *out = FirstPolls(*out, std::atoll(out->c_str() + line + 7));
        return true;
    }
    size_t colon = field.rfind(':');
    std::string file = field;
    long long polls = 0;
    bool cut = false;
    size_t digits = colon == std::string::npos ? colon : colon + (field[colon + 1] == '-') + 1;
    if (colon != std::string::npos && digits < field.size() &&
        field.find_first_not_of("0123456789", digits) == std::string::npos) {
        file = field.substr(0, colon);
        polls = std::atoll(field.c_str() + colon + 1);
        cut = true;
    }
    if (NamesFile(file, ".txt")) {
        if (!ReadText(dir / file, out))
            return false;
        if (cut)
            *out = FirstPolls(*out, polls);
        return true;
    }
    *out = field;
    for (char &c : *out)
        if (c == ';')
            c = '\n';
    *out += '\n';
    return true;
}

static bool ReadTable(const fs::path &table, std::vector<Shot> *shots)
{
    std::string text;
    if (!ReadText(table, &text))
        return Fail(table.string(), "cannot read it");
    std::istringstream in(text);
    std::string line;
    std::map<std::string, int> seen;
    for (int n = 1; std::getline(in, line); n++) {
        std::string where = table.string() + ":" + std::to_string(n);
        if (Trim(line).empty() || Trim(line)[0] == '#')
            continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string part; std::getline(fields, part, '|');)
            f.push_back(Trim(part));
        if (f.size() != 5)
            return Fail(where, "a shot has five fields: name | state | replay | ends | caption");
        Shot s;
        s.name = f[0];
        s.line = n;
        if (s.name.empty() || s.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
            return Fail(where, "a name is lower-case letters, digits and '-'");
        if (seen.count(s.name))
            return Fail(where, s.name + " is already the shot of line " + std::to_string(seen[s.name]));
        seen[s.name] = n;
        if (f[1] == "-")
            s.state.clear();
        else if (!NamesFile(f[1], ".json"))
            s.state = f[1];
        else if (!ReadText(table.parent_path() / f[1], &s.state))
            return Fail(where, "cannot read " + f[1]);
        if (!ReplayText(table.parent_path(), f[2], &s.replay))
            return Fail(where, "cannot read " + f[2]);
        s.ends = f[3];
        s.caption = f[4];
        if (s.ends.empty() || s.caption.empty())
            return Fail(where, "where the run ends and the caption are needed");
        shots->push_back(s);
    }
    if (shots->empty())
        return Fail(table.string(), "no shots");
    return true;
}

static std::string Quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The text of a key's value in a state dump, up to the next ',' or '}':
// enough for "Loop" and the keys of one number.
static std::string DumpValue(const std::string &dump, const std::string &key)
{
    size_t k = dump.find("\"" + key + "\":");
    if (k == std::string::npos)
        return "(none)";
    k += key.size() + 3;
    std::string v = Trim(dump.substr(k, dump.find_first_of(",}", k) - k));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return v;
}

// "field LevelIndex=4": the run ended in the field loop, in level 5.
static bool EndsAsTold(const std::string &dump, const std::string &ends, std::string *why)
{
    std::istringstream words(ends);
    std::string w;
    for (bool first = true; words >> w; first = false) {
        size_t eq = w.find('=');
        std::string key = first ? "Loop" : w.substr(0, eq);
        std::string want = first ? w : eq == std::string::npos ? "" : w.substr(eq + 1);
        std::string got = DumpValue(dump, key);
        if (got != want) {
            *why = "the run ended with " + key + " " + got + ", not " + want;
            return false;
        }
    }
    return true;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<unsigned char> px;
};

static bool ReadPng(const fs::path &file, Rgb *img)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.string().c_str()))
        return false;
    png.format = PNG_FORMAT_RGB;
    img->width = (int)png.width;
    img->height = (int)png.height;
    img->px.resize(PNG_IMAGE_SIZE(png));
    bool ok = png_image_finish_read(&png, nullptr, img->px.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// libpng reports an error by a jump back here; nothing of ours lives
// across it.
static bool WriteRows(png_structp png, png_infop info, FILE *fp, int w, int h,
                      const std::vector<png_color> &palette, const unsigned char *rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, fp);
    png_set_compression_level(png, 9);
    int n = (int)palette.size();
    int depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    png_set_IHDR(png, info, w, h, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), n);
    png_write_info(png, info);
    png_set_packing(png);
    for (int y = 0; y < h; y++)
        png_write_row(png, rows + y * w);
    png_write_end(png, info);
    return true;
}

// Nearest neighbours, so every game pixel stays a square. The screen has
// few colours, so the file is palette-based and small.
static bool WriteScaledPng(const fs::path &file, const Rgb &src, int scale)
{
    int w = src.width * scale, h = src.height * scale;
    std::map<unsigned, int> index;
    std::vector<png_color> palette;
    std::vector<unsigned char> at(src.width * src.height);
    for (int i = 0; i < src.width * src.height; i++) {
        unsigned c = src.px[3 * i] << 16 | src.px[3 * i + 1] << 8 | src.px[3 * i + 2];
        auto it = index.find(c);
        if (it == index.end()) {
            if (palette.size() == 256)
                return Fail(file.string(), "more than 256 colours on one screen");
            it = index.emplace(c, (int)palette.size()).first;
            palette.push_back({src.px[3 * i], src.px[3 * i + 1], src.px[3 * i + 2]});
        }
        at[i] = (unsigned char)it->second;
    }
    FILE *fp = std::fopen(file.string().c_str(), "wb");
    if (!fp)
        return Fail(file.string(), "cannot write it");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> rows(w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            rows[y * w + x] = at[(y / scale) * src.width + x / scale];
    bool ok = png && info && WriteRows(png, info, fp, w, h, palette, rows.data());
    png_destroy_write_struct(&png, &info);
    if (std::fclose(fp) != 0)
        ok = false;
    return ok ? true : Fail(file.string(), "cannot write it");
}

static bool TakeShot(const Shot &s, const fs::path &game, const fs::path &work, const fs::path &table,
                     fs::path *picture)
{
    std::string where = table.string() + ":" + std::to_string(s.line) + ": " + s.name;
    fs::path dir = work / s.name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    fs::path data = fs::absolute(game).parent_path() / "qddat";
    fs::create_directory_symlink(data, dir / "qddat", ec);
    if (ec)
        return Fail(where, "cannot make " + dir.string() + " with qddat: " + ec.message());
    if (!WriteText(dir / "replay.txt", s.replay) || (!s.state.empty() && !WriteText(dir / "start.json", s.state)))
        return Fail(where, "cannot write into " + dir.string());
    std::string cmd = "cd " + Quote(dir.string()) + " && " + Quote(fs::absolute(game).string()) +
                      " --headless --play replay.txt --screenshot shot.png --dump-state end.json" +
                      (s.state.empty() ? "" : " --load-state start.json") + " >out.txt 2>&1";
    int status = std::system(cmd.c_str());
#ifndef _WIN32
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    std::string out, dump;
    ReadText(dir / "out.txt", &out);
    // A replay that runs out closes the window: 255 when that is in the title.
    if (status != 0 && status != 255)
        return Fail(where, "the game ended with status " + std::to_string(status) + ": " + Trim(out));
    if (!ReadText(dir / "end.json", &dump))
        return Fail(where, "the game wrote no state dump: " + Trim(out));
    std::string why;
    if (!EndsAsTold(dump, s.ends, &why))
        return Fail(where, why);
    *picture = dir / "shot.png";
    return true;
}

static std::string PageList(const std::vector<Shot> &shots, const std::string &folder)
{
    std::string t;
    for (const Shot &s : shots)
        t += "### " + s.name + "\n\n" + s.caption + "\n\n![" + s.name + "](" + folder + "/" + s.name + ".png)\n\n";
    return t;
}

int main(int argc, char **argv)
{
    bool check = false;
    int scale = 3;
    std::string only, game, work;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--check")
            check = true;
        else if (a == "--only" && more)
            only = argv[++i];
        else if (a == "--game" && more)
            game = argv[++i];
        else if (a == "--work" && more)
            work = argv[++i];
        else if (a == "--scale" && more)
            scale = std::atoi(argv[++i]);
        else if (!a.empty() && a[0] != '-')
            rest.push_back(a);
        else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (rest.size() != 2 || game.empty() || work.empty() || scale < 1 || scale > 8) {
        std::fputs(Usage, stderr);
        return 2;
    }
    fs::path table = rest[0], page = rest[1];
    fs::path pictures = page.parent_path() / page.stem();

    std::vector<Shot> shots;
    if (!ReadTable(table, &shots))
        return 1;
    bool found = only.empty();
    int failed = 0;
    for (const Shot &s : shots) {
        if (!only.empty() && s.name != only)
            continue;
        found = true;
        fs::path raw;
        Rgb img;
        if (!TakeShot(s, game, work, table, &raw)) {
            failed++;
            continue;
        }
        if (!ReadPng(raw, &img)) {
            Fail(raw.string(), "not a picture");
            failed++;
            continue;
        }
        fs::path to = check ? fs::path(work) / s.name / "scaled.png" : pictures / (s.name + ".png");
        std::error_code ec;
        fs::create_directories(to.parent_path(), ec);
        if (!WriteScaledPng(to, img, scale))
            failed++;
        else if (!check)
            std::printf("%s\n", to.string().c_str());
    }
    if (!found) {
        Fail(table.string(), "no shot is named " + only);
        return 1;
    }

    std::string text;
    if (!ReadText(page, &text)) {
        Fail(page.string(), "cannot read it");
        return 1;
    }
    size_t a = text.find(BeginMark), b = text.find(EndMark);
    if (a == std::string::npos || b == std::string::npos || b < a) {
        Fail(page.string(), std::string("needs the lines ") + BeginMark + " and " + EndMark);
        return 1;
    }
    a += std::strlen(BeginMark);
    std::string list = "\n" + PageList(shots, page.stem().string());
    // Pictures of shots no longer in the table.
    std::vector<fs::path> stale;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(pictures, ec)) {
        bool named = false;
        for (const Shot &s : shots)
            named |= e.path().filename() == s.name + ".png";
        if (e.path().extension() == ".png" && !named)
            stale.push_back(e.path());
    }
    if (check) {
        for (const fs::path &p : stale) {
            Fail(p.string(), "no shot of the table makes it: run tools/pictures/remake-gallery");
            failed++;
        }
        if (text.substr(a, b - a) != list) {
            Fail(page.string(), "its list of shots is not the table's: run tools/pictures/remake-gallery");
            failed++;
        }
        for (const Shot &s : shots)
            if (!fs::exists(pictures / (s.name + ".png"))) {
                Fail(page.string(), (pictures / (s.name + ".png")).string() + std::string(" is missing: run tools/pictures/remake-gallery"));
                failed++;
            }
    } else {
        if (text.substr(a, b - a) != list && !WriteText(page, text.substr(0, a) + list + text.substr(b))) {
            Fail(page.string(), "cannot write it");
            failed++;
        }
        for (const fs::path &p : stale)
            if (only.empty() && fs::remove(p, ec))
                std::printf("%s removed\n", p.string().c_str());
    }
    return failed ? 1 : 0;
}
