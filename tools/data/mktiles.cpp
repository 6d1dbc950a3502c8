// SPDX-License-Identifier: MIT
// mktiles: builds the tile sheet qd_col.png from the text pixel art in
// assets/tiles/*.txt.
//
//   mktiles <tiles-folder> <output.png>
//
// The sheet is 16 tiles wide and 29 rows high (464 tiles of 8 x 8), tile n
// at pixel (8 * (n % 16), 8 * (n / 16)). Transparent pixels are pure blue,
// the colour the game skips when it draws. A tile that no source draws gets
// its number painted on it, so an unfinished screen can still be read.
// The file format is described in assets/tiles/README.
//
// Any fault in a source file stops the build with "file:line: message".

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Turns text pixel art into one table of 8 x 8 tiles, fills the gaps with numbered placeholders
// and encodes the table as a single PNG. BuildSheet reads the palette first, then the other
// sources in path order; ReadSource walks a file's lines and ReadPicture takes its rows from the
// same line index. Tiles, TileDrawn and TileSource are shared by all sources, so placeholders have
// to wait until the last one is read. A fault travels up as false with its message left in
// ErrorText for main to print, and the output is not touched before every source has passed.
static constexpr int TileCount = 464;
static constexpr int SheetColumns = 16;
static constexpr int SheetWidth = 8 * SheetColumns;
static constexpr int SheetHeight = 8 * (TileCount / SheetColumns);
// A part-filled last row would be lost in the integer division that gives SheetHeight: 470 tiles
// would still give 29 rows and leave 6 tiles outside the sheet.
static_assert(TileCount % SheetColumns == 0);
static_assert(SheetWidth == 128 && SheetHeight == 232);

struct Rgb {
    uint8_t r, g, b;
};

static constexpr Rgb Transparent = {0, 0, 255};

using Tile = std::array<Rgb, 64>;

static std::array<Tile, TileCount> Tiles;
static std::array<bool, TileCount> TileDrawn;
static std::array<std::string, TileCount> TileSource;  // "file:line" of first drawing

// The shared palette (palette.txt) and the current file's own colours.
static std::map<char, Rgb> SharedColours;
static std::map<char, Rgb> FileColours;

static std::string ErrorText;

// Returns false so that a caller can store the message and give up in one statement.
static bool Fail(const std::string &where, const std::string &what)
{
    ErrorText = where + ": " + what;
    return false;
}

static std::string Trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

static std::vector<std::string> Words(const std::string &s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Accepts an optional '-' and decimal digits, nothing else, and writes value only on success. The
// limit of six characters keeps v at 999999 or below, so the sum cannot overflow an int.
static bool ParseInt(const std::string &s, int &value)
{
    if (s.empty() || s.size() > 6)
        return false;
    int v = 0;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        i = 1;
        if (s.size() == 1)
            return false;
    }
    for (; i < s.size(); i++) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

static bool ParseHexColour(const std::string &s, Rgb &c)
{
    std::string h = s;
    if (!h.empty() && h[0] == '#')
        h = h.substr(1);
    if (h.size() != 6)
        return false;
    unsigned v = 0;
    for (char ch : h) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return false;
        v = v * 16 + d;
    }
    c = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return true;
}

// The order of the two maps does not change the result, since DefineColour refuses a character
// that is in either of them. A colour must be defined above the picture that uses it, because rows
// are looked up as they are read.
static bool LookUpColour(char ch, Rgb &c)
{
    if (ch == '.') {
        c = Transparent;
        return true;
    }
    auto f = FileColours.find(ch);
    if (f != FileColours.end()) {
        c = f->second;
        return true;
    }
    auto s = SharedColours.find(ch);
    if (s != SharedColours.end()) {
        c = s->second;
        return true;
    }
    return false;
}

// "colour X RRGGBB": X is one printable character other than '.' and '_'.
static bool DefineColour(const std::string &where, const std::vector<std::string> &w,
                         bool shared)
{
    if (w.size() != 3 || w[1].size() != 1)
        return Fail(where, "expected: colour <char> <RRGGBB>");
    char ch = w[1][0];
    // Space is refused along with the control characters, and ReadPicture relies on that: rows are
    // trimmed, so a space used as a colour would vanish at either end.
    if (ch == '.' || ch == '_' || ch <= ' ' || ch > '~')
        return Fail(where, std::string("colour character '") + ch + "' is reserved");
    Rgb c;
    if (!ParseHexColour(w[2], c))
        return Fail(where, "bad colour value '" + w[2] + "' (want RRGGBB)");
    if (c.r == Transparent.r && c.g == Transparent.g && c.b == Transparent.b)
        return Fail(where, "0000FF is the transparent colour; use '.' for it");
    if (SharedColours.count(ch) || FileColours.count(ch))
        return Fail(where, std::string("colour '") + ch + "' is already defined");
    (shared ? SharedColours : FileColours)[ch] = c;
    return true;
}

// Tile lists: numbers, ranges "a-b", and "_" for a part that is drawn only
// for the artist's eyes and not stored.
static bool ParseTileList(const std::string &where, const std::vector<std::string> &w,
                          size_t from, std::vector<int> &out)
{
    for (size_t i = from; i < w.size(); i++) {
        const std::string &s = w[i];
        if (s == "_") {
            // The -1 keeps its place in the list, so later entries still line up with their parts
            // of the picture; ReadPicture skips it when storing.
            out.push_back(-1);
            continue;
        }
        // The search starts at the second character so that a leading '-' stays a sign: "-5" is
        // parsed as one number and then reported as out of range, while "3-7" splits into 3 and 7.
        size_t dash = s.find('-', 1);
        int a, b;
        if (dash != std::string::npos) {
            if (!ParseInt(s.substr(0, dash), a) || !ParseInt(s.substr(dash + 1), b))
                return Fail(where, "bad tile range '" + s + "'");
            if (b < a)
                return Fail(where, "tile range '" + s + "' runs backwards");
        } else {
            if (!ParseInt(s, a))
                return Fail(where, "bad tile number '" + s + "'");
            b = a;
        }
        // Checking inside the loop ends a huge range at its first bad number: 460-999999 adds 460
        // to 463 and fails at 464.
        for (int n = a; n <= b; n++) {
            if (n < 0 || n >= TileCount)
                return Fail(where, "tile number " + std::to_string(n) +
                                       " is outside 0-" + std::to_string(TileCount - 1));
            out.push_back(n);
        }
    }
    return true;
}

struct SourceLine {
    int number;
    std::string text;
};

static bool ReadLines(const fs::path &path, std::vector<SourceLine> &lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(path.string(), "cannot open");
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        n++;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        lines.push_back({n, text});
    }
    return true;
}

static bool IsBlankOrComment(const std::string &text)
{
    std::string t = Trim(text);
    return t.empty() || t[0] == '#';
}

// One picture of columns x rows tiles, read from the lines after its header.
static bool ReadPicture(const std::string &file, const std::vector<SourceLine> &lines,
                        size_t &i, int columns, int rows, const std::vector<int> &tiles,
                        const std::string &headerWhere)
{
    // Works in two stages: the rows are first checked and decoded into one large pixel buffer,
    // then cut into tiles. On success i is left on the line after the last row, where ReadSource
    // goes on.
    const int width = 8 * columns, height = 8 * rows;
    std::vector<Rgb> pixels(size_t(width) * height);
    int y = 0;
    while (y < height) {
        if (i >= lines.size())
            return Fail(headerWhere, "picture ends after " + std::to_string(y) + " of " +
                                         std::to_string(height) + " rows");
        const SourceLine &line = lines[i++];
        std::string where = file + ":" + std::to_string(line.number);
        std::string row = Trim(line.text);
        if (row.empty() || row[0] == '#')
            continue;
        // A picture that is a row short takes the next header as a row. Either its length is wrong
        // here or, as with "tile 123" at width 8, its space is no known colour below.
        if ((int)row.size() != width)
            return Fail(where, "row has " + std::to_string(row.size()) +
                                   " characters, want " + std::to_string(width));
        for (int x = 0; x < width; x++) {
            Rgb c;
            if (!LookUpColour(row[x], c))
                return Fail(where, std::string("unknown colour '") + row[x] + "' in column " +
                                       std::to_string(x + 1));
            pixels[size_t(y) * width + x] = c;
        }
        y++;
    }
    for (int ty = 0; ty < rows; ty++) {
        for (int tx = 0; tx < columns; tx++) {
            int n = tiles[size_t(ty) * columns + tx];
            if (n < 0)
                continue;
            // TileDrawn is set inside this loop, so a number listed twice in one picture is caught
            // as well as one used in two files.
            if (TileDrawn[n])
                return Fail(headerWhere, "tile " + std::to_string(n) +
                                             " is already drawn at " + TileSource[n]);
            // Rows in the buffer span the whole picture. In one 2 tiles wide, row 1 of the
            // right-hand tile starts at 1 * 16 + 8 = pixel 24 and goes to entry 8 of its tile.
            for (int py = 0; py < 8; py++)
                for (int px = 0; px < 8; px++)
                    Tiles[n][py * 8 + px] =
                        pixels[size_t(ty * 8 + py) * width + tx * 8 + px];
            TileDrawn[n] = true;
            TileSource[n] = headerWhere;
        }
    }
    return true;
}

// The limits are tested only after both numbers have parsed, so unset values are never compared.
// An empty side, as in "4x", fails in ParseInt. The largest picture is 128 pixels a side.
static bool ParseSize(const std::string &s, int &columns, int &rows)
{
    size_t x = s.find('x');
    if (x == std::string::npos)
        return false;
    return ParseInt(s.substr(0, x), columns) && ParseInt(s.substr(x + 1), rows) &&
           columns >= 1 && rows >= 1 && columns <= 16 && rows <= 16;
}

// One loop serves both kinds of file; isPalette decides where colours go and bars pictures.
// ReadPicture moves i past the rows it uses, so a surplus row comes back to this loop and fails as
// an unknown line.
static bool ReadSource(const fs::path &path, bool isPalette)
{
    std::vector<SourceLine> lines;
    if (!ReadLines(path, lines))
        return false;
    const std::string file = path.string();
    FileColours.clear();
    size_t i = 0;
    while (i < lines.size()) {
        const SourceLine &line = lines[i++];
        if (IsBlankOrComment(line.text))
            continue;
        std::string where = file + ":" + std::to_string(line.number);
        std::vector<std::string> w = Words(line.text);
        if (w[0] == "colour" || w[0] == "color") {
            if (!DefineColour(where, w, isPalette))
                return false;
        } else if (isPalette) {
            return Fail(where, "the palette file holds only colour lines");
        } else if (w[0] == "tile") {
            std::vector<int> tiles;
            if (w.size() != 2 || w[1] == "_" || w[1].find('-', 1) != std::string::npos)
                return Fail(where, "expected: tile <number>");
            if (!ParseTileList(where, w, 1, tiles))
                return false;
            if (!ReadPicture(file, lines, i, 1, 1, tiles, where))
                return false;
        } else if (w[0] == "picture") {
            int columns, rows;
            if (w.size() < 3 || !ParseSize(w[1], columns, rows))
                return Fail(where, "expected: picture <columns>x<rows> <tiles...>");
            std::vector<int> tiles;
            if (!ParseTileList(where, w, 2, tiles))
                return false;
            // ReadPicture indexes the list by row and column without checking, so it must hold
            // exactly one entry per part: 2x3 needs six, "_" included.
            if ((int)tiles.size() != columns * rows)
                return Fail(where, "picture of " + w[1] + " names " +
                                       std::to_string(tiles.size()) + " tiles, want " +
                                       std::to_string(columns * rows));
            if (!ReadPicture(file, lines, i, columns, rows, tiles, where))
                return false;
        } else {
            return Fail(where, "unknown line '" + Trim(line.text) +
                                   "' (want colour, tile or picture)");
        }
    }
    return true;
}

// 3 x 5 digits for the number tiles, one string of 15 bits per digit.
static constexpr const char *SmallDigits[10] = {
    "111101101101111", "010110010010111", "111001111100111", "111001111001111",
    "101101111001001", "111100111001111", "111100111101111", "111001010010010",
    "111101111101111", "111101111001111",
};

// Ground colour: the hundreds pick the hue, the tens and units shade it, so
// neighbouring tiles differ and every band of a hundred looks alike.
static Rgb PlaceholderGround(int n)
{
    static constexpr Rgb Hues[5] = {
        {150, 40, 40}, {40, 120, 40}, {110, 40, 140}, {150, 100, 20}, {30, 110, 130}};
    Rgb h = Hues[n / 100];
    // The shade runs -18, -6, 6, 18 as n % 4 goes from 0 to 3: tile 7 is {150, 40, 40} plus 18, or
    // {168, 58, 58}. With these hues the clamp never has to act.
    int shade = (n % 4) * 12 - 18;
    auto clamp = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    return {clamp(h.r + shade), clamp(h.g + shade), clamp(h.b + shade)};
}

static void DrawPlaceholder(int n)
{
    Tile &t = Tiles[n];
    Rgb ground = PlaceholderGround(n);
    t.fill(ground);
    const Rgb ink = {255, 255, 255};
    const Rgb shadow = {0, 0, 0};
    // Digits are 3 wide and 5 high and start at row 1, so the two of them take columns 0-2 and 4-6
    // and leave the bottom row free. Tile 305 reads as "05" with three dots.
    auto digit = [&](int d, int ox, int oy) {
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 3; x++)
                if (SmallDigits[d][y * 3 + x] == '1')
                    t[(oy + y) * 8 + ox + x] = ink;
    };
    digit((n / 10) % 10, 0, 1);
    digit(n % 10, 4, 1);
    // The hundreds as dots along the bottom row: none for 0-99, four for 400-463.
    for (int k = 0; k < n / 100; k++)
        t[7 * 8 + 2 * k] = shadow;
    t[7 * 8 + 7] = shadow;  // marks the tile as a stand-in
}

// Through libpng's simplified writer, the same library the game reads the
// sheet with.
static bool WritePng(const fs::path &path)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(SheetHeight) * SheetWidth * 3);
    for (int y = 0; y < SheetHeight; y++) {
        for (int x = 0; x < SheetWidth; x++) {
            // The tile table is turned back into sheet rows here: pixel (20, 9) lies in tile 1 *
            // 16 + 2 = 18, at entry 1 * 8 + 4 = 12.
            int n = (y / 8) * SheetColumns + x / 8;
            Rgb c = Tiles[n][(y % 8) * 8 + x % 8];
            rgb.push_back(c.r);
            rgb.push_back(c.g);
            rgb.push_back(c.b);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = SheetWidth;
    image.height = SheetHeight;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call only measures, so the buffer can be sized for the second. A row stride of 0
    // means rows packed without padding, as they are in rgb.
    if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr))
        return Fail(path.string(), std::string("cannot encode: ") + image.message);
    std::vector<uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr))
        return Fail(path.string(), std::string("cannot encode: ") + image.message);
    png.resize(size);

    // Written beside the target and renamed, so a failed run never leaves a
    // half-written sheet that looks up to date.
    fs::path temporary = path;
    temporary += ".part";
    {
        // The inner block closes the stream before the rename, which Windows may refuse for a file
        // that is still open.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return Fail(temporary.string(), "cannot write");
        out.write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
        if (!out)
            return Fail(temporary.string(), "write failed");
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec)
        return Fail(path.string(), "cannot replace: " + ec.message());
    return true;
}

static bool BuildSheet(const fs::path &folder, const fs::path &output, int &drawn)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return Fail(folder.string(), "not a folder");
    std::vector<fs::path> sources;
    fs::path palette;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt")
            continue;
        if (entry.path().filename() == "palette.txt")
            palette = entry.path();
        else
            sources.push_back(entry.path());
    }
    if (ec)
        return Fail(folder.string(), ec.message());
    // A directory listing comes in no fixed order. Sorting makes the same fault give the same
    // message on each run, in particular which of two clashing tiles counts as the first.
    std::sort(sources.begin(), sources.end());

    // A missing palette is no fault; the sources then rely on their own colours.
    if (!palette.empty() && !ReadSource(palette, true))
        return false;
    for (const fs::path &p : sources)
        if (!ReadSource(p, false))
            return false;

    drawn = 0;
    for (int n = 0; n < TileCount; n++) {
        if (TileDrawn[n])
            drawn++;
        else
            DrawPlaceholder(n);
    }
    return WritePng(output);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mktiles <tiles-folder> <output.png>\n");
        return 2;
    }
    int drawn = 0;
    if (!BuildSheet(argv[1], argv[2], drawn)) {
        std::fprintf(stderr, "mktiles: %s\n", ErrorText.c_str());
        return 1;
    }
    std::printf("mktiles: %s: %d of %d tiles drawn\n", argv[2], drawn, TileCount);
    return 0;
}
