// SPDX-License-Identifier: MIT
// mkrooms -- turns the room sources (assets/rooms/*.txt) into the C++ file
// that defines RoomBlockData and RoomDescriptors.
//
//   mkrooms OUTPUT.cpp SOURCE.txt...
//
// The source format is described in assets/rooms/README. Every one of the
// 128 rooms must be given exactly once. Any malformed input stops the tool
// with "file:line: message" and no output file.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads room pictures from text files, validates them, and prints them as two C++ tables.
// ReadSource runs once per source file and fills the shared rooms array, whose given flags catch
// duplicates across all sources. main then confirms that every slot was filled and lets CheckHoles
// verify the big holes before Generate packs the pictures into words. That order matters, since
// the later steps index picture rows that exist only once a room has been read. Any error goes
// through Fail, which ends the process.
const int Maps = 2;
const int RoomsPerMap = 64;
const int Blocks = 16;
const int ActorEntries = 6;

// One room as read from a source. The header line fills code and the event position, actor lines
// append to actors, and the following rows fill picture.
struct Room {
    bool given = false;
    std::string where;                // file:line of its header
    int code = 0, eventX = 0, eventY = 0;
    // Each entry is kind, x, y. Entries past actorCount stay 0, 0, 0 and are still written to the
    // output.
    std::array<std::array<int, 3>, ActorEntries> actors{};
    int actorCount = 0;
    // Top row first; once read, each string holds exactly 16 characters that TypeOfChar accepts.
    std::array<std::string, Blocks> picture;
};

// Indexed by map * 64 + row * 8 + column, with world before level. Generate writes both tables in
// this order.
std::array<Room, Maps * RoomsPerMap> rooms;

// Exits with status 1, so callers may use the values they checked without a further return. Wrong
// usage exits with 2 instead.
[[noreturn]] void Fail(const std::string &where, const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", where.c_str(), message.c_str());
    std::exit(1);
}

// Block type of a picture character, -1 if none. '@' is the rest of a
// big hole (stored as floor), 'O' its bottom-right block.
int TypeOfChar(char ch)
{
    switch (ch) {
    case '.': return 0;
    case 'F': return 1;
    case 'I': return 2;
    case 'W': return 3;
    case 'S': return 4;
    case 'K': return 5;
    case 'H': return 6;
    case 'O': return 7;
    case '^': return 8;
    case '>': return 9;
    case 'v': return 10;
    case '<': return 11;
    case 'o': return 12;
    case 'x': return 13;
    case '~': return 14;
    case '#': return 15;
    case '@': return 0;
    default: return -1;
    }
}

// A number 0..255, or a character in single quotes ('$', ' ').
bool ParseByte(const std::string &token, int &value)
{
    if (token.size() == 3 && token[0] == '\'' && token[2] == '\'') {
        // Going through unsigned char keeps characters above 127 from turning negative.
        value = static_cast<unsigned char>(token[1]);
        return true;
    }
    // At most three digits, so value cannot pass 999 and the range test at the end is enough.
    // Signs are refused as non-digits. On a false return value may already have been changed.
    if (token.empty() || token.size() > 3)
        return false;
    value = 0;
    for (char ch : token) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
        value = value * 10 + (ch - '0');
    }
    return value <= 255;
}

// Splits a line into tokens; a quoted character (even a quoted space) is
// one token.
std::vector<std::string> Tokens(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            i++;
        } else if (line[i] == '\'' && i + 2 < line.size() && line[i + 2] == '\'') {
            out.push_back(line.substr(i, 3));
            i += 3;
        } else {
            // A quote that does not open a complete quoted character is taken as ordinary text up
            // to the next white space.
            size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])))
                j++;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

// Index of the map in rooms, or -1 for any other word.
int ParseMap(const std::string &token)
{
    if (token == "world")
        return 0;
    if (token == "level")
        return 1;
    return -1;
}

// The picture row of a line: 16 block characters, optionally followed by
// white space and a note.
bool PictureRow(const std::string &line, std::string &row)
{
    // The row must start in the first column: a leading space is not a block character and fails
    // the next test.
    if (line.size() < Blocks)
        return false;
    for (int c = 0; c < Blocks; c++)
        if (TypeOfChar(line[c]) < 0)
            return false;
    if (line.size() > Blocks && !std::isspace(static_cast<unsigned char>(line[Blocks])))
        return false;
    row = line.substr(0, Blocks);
    return true;
}

// Line-by-line reader whose state is the current room and rowsRead. Both start afresh for each
// file, so a room cannot continue in another one.
void ReadSource(const std::string &file)
{
    std::ifstream in(file);
    if (!in)
        Fail(file, "cannot be read");
    std::string line;
    int lineNo = 0;
    Room *room = nullptr;
    int rowsRead = 0;
    std::string roomWhere;
    auto here = [&] { return file + ":" + std::to_string(lineNo); };

    while (std::getline(in, line)) {
        lineNo++;
        // Sources with CRLF line ends read the same as those with LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> t = Tokens(line);
        // Before the first picture row, blank lines, // comments, actor lines and room lines are
        // still allowed. After it, every line must be a picture row until all 16 are in, so a
        // blank line inside a picture is an error.
        bool wordLine = t.empty() || t[0].rfind("//", 0) == 0 || t[0] == "actor" || t[0] == "room";
        if (room && rowsRead < Blocks && (rowsRead > 0 || !wordLine)) {
            std::string row;
            if (!PictureRow(line, row))
                Fail(here(), "picture row " + std::to_string(rowsRead) +
                                 " must be 16 block characters of \".FIWSKHO@^>v<ox~#\"");
            room->picture[rowsRead++] = row;
            continue;
        }
        if (t.empty() || t[0].rfind("//", 0) == 0)
            continue;
        if (t[0] == "actor") {
            if (!room || rowsRead > 0)
                Fail(here(), "an actor line belongs right after a room line");
            if (room->actorCount == ActorEntries)
                Fail(here(), "a room has at most six actors");
            int kind, x, y;
            if (t.size() != 4 || !ParseByte(t[1], kind) || !ParseByte(t[2], x) || !ParseByte(t[3], y))
                Fail(here(), "expected: actor KIND X Y (each 0-255)");
            room->actors[room->actorCount++] = {kind, x, y};
            continue;
        }
        if (t[0] != "room")
            Fail(here(), "expected a room line, got \"" + t[0] + "\"");
        if (room && rowsRead < Blocks)
            Fail(here(), "the room of " + roomWhere + " has only " + std::to_string(rowsRead) + " picture rows");
        // room MAP COLUMN ROW code CODE event X Y
        int map = t.size() > 1 ? ParseMap(t[1]) : -1;
        int rx, ry, code, ex, ey;
        // The token count is tested first, so the later indexes into t are in range, and rx and ry
        // are compared only after they have been parsed.
        if (t.size() != 9 || map < 0 || !ParseByte(t[2], rx) || !ParseByte(t[3], ry) || rx > 7 ||
            ry > 7 || t[4] != "code" || !ParseByte(t[5], code) || t[6] != "event" ||
            !ParseByte(t[7], ex) || !ParseByte(t[8], ey))
            Fail(here(), "expected: room world|level COLUMN ROW code CODE event X Y");
        // Level, column 3, row 2 gives 64 + 2 * 8 + 3 = 83.
        room = &rooms[map * RoomsPerMap + ry * 8 + rx];
        if (room->given)
            Fail(here(), "this room was already given at " + room->where);
        room->given = true;
        room->where = roomWhere = here();
        room->code = code;
        room->eventX = ex;
        room->eventY = ey;
        rowsRead = 0;
    }
    // The last room has no following header to trigger the check above, so a short picture is
    // caught here.
    if (room && rowsRead < Blocks)
        Fail(file + ":" + std::to_string(lineNo), "the room of " + roomWhere + " ends after " +
                                                     std::to_string(rowsRead) + " picture rows");
}

// Each 'O' ends a 4 x 4 area of '@'; every '@' belongs to exactly one.
void CheckHoles(const Room &room)
{
    // Counts how many big holes cover each block. An '@' left at 0 is stray, and one at 2 or more
    // is shared by overlapping holes.
    int owner[Blocks][Blocks] = {};
    for (int r = 0; r < Blocks; r++)
        for (int c = 0; c < Blocks; c++) {
            if (room.picture[r][c] != 'O')
                continue;
            // Also keeps r - k and c - l below from going negative.
            if (r < 3 || c < 3)
                Fail(room.where, "the big hole ending at column " + std::to_string(c) + ", row " +
                                     std::to_string(r) + " does not fit in the room");
            for (int k = 0; k < 4; k++)
                for (int l = 0; l < 4; l++) {
                    char ch = room.picture[r - k][c - l];
                    // The corner itself, k and l both 0, is the 'O' and is exempt; a second 'O'
                    // inside the area is refused.
                    if ((k || l) && ch != '@')
                        Fail(room.where, "the big hole ending at column " + std::to_string(c) +
                                             ", row " + std::to_string(r) + " needs '@' in its 4 x 4 area");
                    owner[r - k][c - l]++;
                }
        }
    for (int r = 0; r < Blocks; r++)
        for (int c = 0; c < Blocks; c++)
            if (room.picture[r][c] == '@' && owner[r][c] != 1)
                Fail(room.where, "'@' at column " + std::to_string(c) + ", row " + std::to_string(r) +
                                     " is not part of exactly one big hole");
}

const char *MapName(int map) { return map ? "level" : "world"; }

// Builds the whole output in memory. Each picture row becomes two 32-bit words of eight 4-bit
// block types, so 128 rooms of 16 rows give the 4096 words declared.
std::string Generate()
{
    std::ostringstream out;
    out << "// Generated by mkrooms from assets/rooms; edit those files instead.\n"
           "#include \"field/field.h\"\n\n"
           "const uint32_t RoomBlockData[4096] = {\n";
    char buf[64];
    for (int i = 0; i < Maps * RoomsPerMap; i++) {
        const Room &room = rooms[i];
        out << "    // " << MapName(i / RoomsPerMap) << " (" << i % 8 << ", " << i / 8 % 8 << ")\n";
        for (int r = 0; r < Blocks; r++) {
            out << "   ";
            for (int half = 0; half < 2; half++) {
                uint32_t word = 0;
                // The leftmost block lands in the highest four bits: ".F.....#" becomes
                // 0x0100000F. The cast comes before the shift because type 15 moved up 28 bits
                // would not fit a signed int.
                for (int c = 0; c < 8; c++)
                    word |= uint32_t(TypeOfChar(room.picture[r][half * 8 + c])) << (4 * (7 - c));
                std::snprintf(buf, sizeof buf, " 0x%08X,", static_cast<unsigned>(word));
                out << buf;
            }
            out << "\n";
        }
    }
    out << "};\n\nconst RoomDescriptor RoomDescriptors[128] = {\n";
    for (int i = 0; i < Maps * RoomsPerMap; i++) {
        const Room &room = rooms[i];
        out << "    {" << room.code << ", " << room.eventX << ", " << room.eventY << ", {";
        // All six entries are written, used or not; the number of actors is not.
        for (size_t k = 0; k < room.actors.size(); k++) {
            const auto &a = room.actors[k];
            out << (k ? ", {" : "{") << a[0] << ", " << a[1] << ", " << a[2] << "}";
        }
        out << "}}, // " << MapName(i / RoomsPerMap) << " (" << i % 8 << ", " << i / 8 % 8 << ")\n";
    }
    out << "};\n";
    return out.str();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkrooms OUTPUT.cpp SOURCE.txt...\n");
        return 2;
    }
    for (int i = 2; i < argc; i++)
        ReadSource(argv[i]);
    for (int i = 0; i < Maps * RoomsPerMap; i++) {
        // A missing room has no line to point at, so the message names the first source.
        if (!rooms[i].given)
            Fail(argv[2], std::string("no source gives ") + MapName(i / RoomsPerMap) + " room " +
                              std::to_string(i % 8) + " " + std::to_string(i / 8 % 8));
        CheckHoles(rooms[i]);
    }
    std::string text = Generate();
    // The text goes to a temporary name first, so a failure while writing it leaves an existing
    // output untouched.
    std::string temp = std::string(argv[1]) + ".tmp";
    {
        // The inner block closes the stream before the rename. Binary mode keeps line ends as
        // plain LF on every platform.
        std::ofstream out(temp, std::ios::binary);
        out << text;
        if (!out)
            Fail(argv[1], "cannot be written");
    }
    if (std::rename(temp.c_str(), argv[1]) != 0)
        Fail(argv[1], "cannot be written");
    return 0;
}
