// SPDX-License-Identifier: MIT
// pads.cpp -- up to four joypads. A pad whose layout SDL knows (from its
// own database, SDL_GAMECONTROLLERCONFIG, or a gamecontrollerdb.txt in the
// working folder) is read by that layout; any other pad is read as a plain
// joystick, so that no pad does nothing: its first hat and first two axes
// give the directions, its buttons in order buttons 1-24.
#include "platform/platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

struct Joypad {
    SDL_Joystick *stick;            // open in either case
    SDL_GameController *layout;     // null for a plain joystick
    SDL_JoystickID id;
};

static Joypad Joypads[4];

static const int DeadZone = 12000;
static const int TriggerDown = 16000;

// SDL looks through every mapping it holds as it adds one, so a file of n
// lines costs n squared (40,000 lines, eight seconds of start). Read here
// instead: the lines of this system, one for each pad (the last, as SDL
// would keep it), and no more than any database of real pads holds.
const int MaxPadMappings = 4000;

static void AddPadMappings(const char *file)
{
    std::string text;
    if (!ReadWholeFile(file, PadDatabaseLimit, text)) {
        if (std::strcmp(FileReadError(), "not found") != 0)
            std::fprintf(stderr, "quarrowind: cannot use the pads' mappings %s: %s\n", file, FileReadError());
        return;
    }
    const std::string platform = std::string("platform:") + SDL_GetPlatform() + ",";
    std::vector<std::string> lines;
    std::unordered_map<std::string, size_t> byGuid;   // a pad's place in `lines`
    bool dropped = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t comma = line.find(',');
        if (line.empty() || line[0] == '#' || comma == std::string::npos)
            continue;
        size_t field = line.find("platform:");
        if (field == std::string::npos ||
            SDL_strncasecmp(line.c_str() + field, platform.c_str(), platform.size()) != 0)
            continue;
        auto it = byGuid.find(line.substr(0, comma));
        if (it != byGuid.end())
            lines[it->second] = std::move(line);
        else if (lines.size() < (size_t)MaxPadMappings) {
            byGuid.emplace(line.substr(0, comma), lines.size());
            lines.push_back(std::move(line));
        } else {
            dropped = true;
        }
    }
    if (dropped)
        std::fprintf(stderr, "quarrowind: %s: more than %d pads' mappings for %s; the first %d are taken\n",
                     file, MaxPadMappings, SDL_GetPlatform(), MaxPadMappings);
    for (const std::string &line : lines)
        SDL_GameControllerAddMapping(line.c_str());
}

void StartJoypads()
{
    // Mappings a player added; SDL reads SDL_GAMECONTROLLERCONFIG itself.
    // They must be in before the pads are opened, which decides their kind.
    AddPadMappings("gamecontrollerdb.txt");
    OpenJoypads();
}

void OpenJoypads()
{
    int count = SDL_NumJoysticks();
    for (int device = 0; device < count; device++) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        if (id < 0)
            continue;
        int slot = -1;
        bool open = false;
        for (int i = 0; i < 4; i++) {
            if (Joypads[i].stick && Joypads[i].id == id)
                open = true;
            if (!Joypads[i].stick && slot < 0)
                slot = i;
        }
        if (open)
            continue;
        if (slot < 0)
            return;   // four are in use; a fifth waits for a free slot
        Joypad &pad = Joypads[slot];
        pad.layout = SDL_IsGameController(device) ? SDL_GameControllerOpen(device) : nullptr;
        pad.stick = pad.layout ? SDL_GameControllerGetJoystick(pad.layout) : SDL_JoystickOpen(device);
        pad.id = id;
    }
}

static void CloseSlot(Joypad &pad)
{
    if (pad.layout)
        SDL_GameControllerClose(pad.layout);
    else if (pad.stick)
        SDL_JoystickClose(pad.stick);
    pad = Joypad{};
}

void CloseJoypad(int instanceId)
{
    for (Joypad &pad : Joypads)
        if (pad.stick && pad.id == instanceId)
            CloseSlot(pad);
    OpenJoypads();   // a pad that found no slot may have one now
}

void EndJoypads()
{
    for (Joypad &pad : Joypads)
        CloseSlot(pad);
}

// Buttons 1-24 of a known pad, in the order a player expects to count them.
static const int LayoutButtonOrder[] = {
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1 /* left trigger */, -2 /* right trigger */,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1, SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3, SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};

static int LayoutWord(SDL_GameController *pad)
{
    int word = 0;
    int ax = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    int ay = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    if (ay > DeadZone || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) word |= 1;
    if (ax < -DeadZone || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) word |= 2;
    if (ax > DeadZone || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) word |= 4;
    if (ay < -DeadZone || SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) word |= 8;
    int n = 0;
    for (int b : LayoutButtonOrder) {
        bool held;
        if (b == -1)
            held = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > TriggerDown;
        else if (b == -2)
            held = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > TriggerDown;
        else
            held = SDL_GameControllerGetButton(pad, (SDL_GameControllerButton)b);
        if (held)
            word |= 16 << n;
        n++;
    }
    return word;
}

static int JoystickWord(SDL_Joystick *stick)
{
    int word = 0;
    int ax = SDL_JoystickNumAxes(stick) > 0 ? SDL_JoystickGetAxis(stick, 0) : 0;
    int ay = SDL_JoystickNumAxes(stick) > 1 ? SDL_JoystickGetAxis(stick, 1) : 0;
    int hat = SDL_JoystickNumHats(stick) > 0 ? SDL_JoystickGetHat(stick, 0) : SDL_HAT_CENTERED;
    if (ay > DeadZone || (hat & SDL_HAT_DOWN)) word |= 1;
    if (ax < -DeadZone || (hat & SDL_HAT_LEFT)) word |= 2;
    if (ax > DeadZone || (hat & SDL_HAT_RIGHT)) word |= 4;
    if (ay < -DeadZone || (hat & SDL_HAT_UP)) word |= 8;
    int buttons = SDL_JoystickNumButtons(stick);
    for (int n = 0; n < 24 && n < buttons; n++)
        if (SDL_JoystickGetButton(stick, n))
            word |= 16 << n;
    return word;
}

int JoypadWord(int slot)
{
    if (slot < 0 || slot >= 4 || !Joypads[slot].stick)
        return 0;
    const Joypad &pad = Joypads[slot];
    return pad.layout ? LayoutWord(pad.layout) : JoystickWord(pad.stick);
}
