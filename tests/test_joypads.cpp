// SPDX-License-Identifier: MIT
// test_joypads.cpp -- joypads through SDL's virtual joysticks and the real
// event loop: the kit opens a window (SDL's dummy video driver), pads are
// plugged in and pulled out with SDL_JoystickAttachVirtualEx and
// SDL_JoystickDetachVirtual, their inputs set on the virtual device, and
// the button word read as the game reads it, after WaitFrames' poll.
//
// SDL drops joypad presses while a program with windows has no keyboard
// focus, and the dummy driver's window never gets it; the tests let them
// through with SDL's own SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS.
#include "actors/actors.h"
#include "input/input.h"
#include "save/save.h"
#include "testutil.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#ifdef _WIN32
static int setenv(const char *name, const char *value, int) { return _putenv_s(name, value); }
static int unsetenv(const char *name) { return _putenv_s(name, ""); }
#endif

namespace {

// A pad whose layout SDL's database knows: virtual game controllers get
// one (a:b0 b:b1 x:b2 y:b3 back:b4 guide:b5 start:b6 leftstick:b7
// rightstick:b8 leftshoulder:b9 rightshoulder:b10 dpad b11-b14, sticks
// a0-a3, triggers a4 a5).
SDL_VirtualJoystickDesc KnownPad()
{
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 6;
    d.nbuttons = 15;
    d.name = "Known test pad";
    return d;
}

// A generic USB pad that no database knows.
SDL_VirtualJoystickDesc UnknownPad(const char *name = "Unknown test pad", int buttons = 24)
{
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    d.naxes = 2;
    d.nbuttons = (Uint16)buttons;
    d.nhats = 1;
    d.vendor_id = 0x1234;
    d.product_id = 0x5678;
    d.name = name;
    return d;
}

struct Pad {
    SDL_Joystick *stick = nullptr;   // the test's own handle, to set inputs
    SDL_JoystickID id = -1;
};

class JoypadTest : public ::testing::Test {
protected:
    std::string here;
    std::vector<std::pair<std::string, std::string>> savedEnv;

    void SetEnv(const char *name, const char *value)
    {
        const char *old = std::getenv(name);
        savedEnv.push_back({name, old ? old : std::string("\x01")});
        setenv(name, value, 1);
    }

    void SetUp() override
    {
        EndKit();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        here = buf;
        std::string dir = MakeWorkDir(std::string("joypads_") +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        SetEnv("SDL_VIDEODRIVER", "dummy");
        SetEnv("SDL_AUDIODRIVER", "dummy");
        SetEnv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
        ResetGameState(ResetToProgramStart);
        Platform.headless = false;
        Platform.frameLimit = 0;
        SetTestPadState(0);
    }

    void TearDown() override
    {
        FrameHook = nullptr;
        EndKit();
        Platform.headless = true;
        ReopenWindowForTest();
        for (auto it = savedEnv.rbegin(); it != savedEnv.rend(); ++it) {
            if (it->second == "\x01")
                unsetenv(it->first.c_str());
            else
                setenv(it->first.c_str(), it->second.c_str(), 1);
        }
        ASSERT_EQ(chdir(here.c_str()), 0);
    }

    // The kit as the game starts it, with no pad of the machine's own in
    // the way: the counts below are of the test's pads.
    void StartKit()
    {
        ASSERT_EQ(InitKit(), 0);
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "a joypad is plugged into this machine; these tests need none";
    }

    Pad Attach(const SDL_VirtualJoystickDesc &desc)
    {
        Pad p;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index < 0)
            return p;
        p.id = SDL_JoystickGetDeviceInstanceID(index);
        p.stick = SDL_JoystickOpen(index);
        EXPECT_NE(p.stick, nullptr) << SDL_GetError();
        return p;
    }

    void Detach(Pad &p)
    {
        for (int i = 0; i < SDL_NumJoysticks(); i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == p.id) {
                EXPECT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                break;
            }
        SDL_JoystickClose(p.stick);
        p = Pad{};
    }

    // One game frame: the window's events pumped, then the poll.
    int Poll()
    {
        EXPECT_EQ(WaitFrames(1), 0);
        return HeldButtons();
    }
};

// At rest: the triggers of a known pad (axes 4 and 5) all the way out.
void Neutral(SDL_Joystick *s)
{
    bool known = SDL_JoystickGetType(s) == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    for (int b = 0; b < SDL_JoystickNumButtons(s); b++)
        SDL_JoystickSetVirtualButton(s, b, 0);
    for (int a = 0; a < SDL_JoystickNumAxes(s); a++)
        SDL_JoystickSetVirtualAxis(s, a, known && a >= 4 ? -32768 : 0);
    for (int h = 0; h < SDL_JoystickNumHats(s); h++)
        SDL_JoystickSetVirtualHat(s, h, SDL_HAT_CENTERED);
}

// Holds exactly these buttons (bit n: raw button n) and this hat.
void Hold(SDL_Joystick *s, unsigned buttons, int hat = SDL_HAT_CENTERED)
{
    for (int b = 0; b < SDL_JoystickNumButtons(s); b++)
        SDL_JoystickSetVirtualButton(s, b, (buttons >> b) & 1);
    if (SDL_JoystickNumHats(s) > 0)
        SDL_JoystickSetVirtualHat(s, 0, (Uint8)hat);
}

// The GUID SDL gives a virtual pad, as mappings name it.
std::string GuidOf(const SDL_VirtualJoystickDesc &desc)
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return "";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    char text[64] = "";
    if (index >= 0) {
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), text, sizeof text);
        SDL_JoystickDetachVirtual(index);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    SDL_Quit();
    return text;
}

} // namespace

TEST_F(JoypadTest, KnownPadByItsLayoutUnknownPadByItsButtonsHatAndAxes)
{
    StartKit();
    Pad known = Attach(KnownPad());
    Pad unknown = Attach(UnknownPad());
    ASSERT_TRUE(known.stick && unknown.stick);
    EXPECT_EQ(Poll(), 0) << "both at rest";

    struct Case {
        const char *what;
        bool onKnown;
        std::function<void(SDL_Joystick *)> input;
        int word;
    } cases[] = {
        {"known: A is button 1", true, [](SDL_Joystick *s) { SDL_JoystickSetVirtualButton(s, 0, 1); }, 16},
        {"known: Y is button 4", true, [](SDL_Joystick *s) { SDL_JoystickSetVirtualButton(s, 3, 1); }, 128},
        {"known: left shoulder is button 5", true, [](SDL_Joystick *s) { SDL_JoystickSetVirtualButton(s, 9, 1); }, 256},
        {"known: start is button 10", true, [](SDL_Joystick *s) { SDL_JoystickSetVirtualButton(s, 6, 1); }, 8192},
        {"known: right trigger is button 8", true, [](SDL_Joystick *s) { SDL_JoystickSetVirtualAxis(s, 5, 32767); }, 2048},
        {"known: d-pad up", true, [](SDL_Joystick *s) { SDL_JoystickSetVirtualButton(s, 11, 1); }, 8},
        {"known: stick left", true, [](SDL_Joystick *s) { SDL_JoystickSetVirtualAxis(s, 0, -32768); }, 2},
        {"known: stick down", true, [](SDL_Joystick *s) { SDL_JoystickSetVirtualAxis(s, 1, 20000); }, 1},
        {"known: stick barely moved", true, [](SDL_Joystick *s) { SDL_JoystickSetVirtualAxis(s, 0, 8000); }, 0},
        {"unknown: first button is button 1", false, [](SDL_Joystick *s) { SDL_JoystickSetVirtualButton(s, 0, 1); }, 16},
        {"unknown: tenth button is button 10", false, [](SDL_Joystick *s) { SDL_JoystickSetVirtualButton(s, 9, 1); }, 8192},
        {"unknown: last button is button 24", false, [](SDL_Joystick *s) { SDL_JoystickSetVirtualButton(s, 23, 1); }, 16 << 23},
        {"unknown: hat up", false, [](SDL_Joystick *s) { SDL_JoystickSetVirtualHat(s, 0, SDL_HAT_UP); }, 8},
        {"unknown: hat down-left", false, [](SDL_Joystick *s) { SDL_JoystickSetVirtualHat(s, 0, SDL_HAT_LEFTDOWN); }, 3},
        {"unknown: axis 0 right", false, [](SDL_Joystick *s) { SDL_JoystickSetVirtualAxis(s, 0, 20000); }, 4},
        {"unknown: axis 1 up", false, [](SDL_Joystick *s) { SDL_JoystickSetVirtualAxis(s, 1, -20000); }, 8},
        {"unknown: axis barely moved", false, [](SDL_Joystick *s) { SDL_JoystickSetVirtualAxis(s, 1, -8000); }, 0},
    };
    for (const Case &c : cases) {
        c.input(c.onKnown ? known.stick : unknown.stick);
        EXPECT_EQ(Poll(), c.word) << c.what;
        Neutral(known.stick);
        Neutral(unknown.stick);
        EXPECT_EQ(Poll(), 0) << c.what << ", released";
    }

    // Both pads and the keyboard's word at once: one word of all.
    SetTestPadState(512);
    SDL_JoystickSetVirtualButton(known.stick, 1, 1);     // B: button 2
    SDL_JoystickSetVirtualButton(unknown.stick, 2, 1);   // button 3
    SDL_JoystickSetVirtualAxis(unknown.stick, 0, -20000);
    EXPECT_EQ(Poll(), 512 | 32 | 64 | 2);
}

TEST_F(JoypadTest, MappingsFromTheEnvironmentAndFromTheWorkingFolder)
{
    SDL_VirtualJoystickDesc desc = UnknownPad("Mapped test pad");
    std::string guid = GuidOf(desc);
    ASSERT_EQ(guid.size(), 32u);
    // Mapped, raw button 5 is A (button 1) and raw button 0 is X (button 3);
    // unmapped, they are buttons 6 and 1. A file's lines count only on the
    // platform they name.
    std::string mapping = guid + ",Mapped test pad,a:b5,b:b4,x:b0,y:b1,dpup:h0.1,dpdown:h0.4,"
                                 "dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,platform:" +
                          SDL_GetPlatform() + ",";
    struct Case {
        const char *source;
        int rawFive, rawZero;
    } cases[] = {
        {"none", 16 << 5, 16},
        {"SDL_GAMECONTROLLERCONFIG", 16, 64},
        {"gamecontrollerdb.txt", 16, 64},
    };
    for (const Case &c : cases) {
        std::string source = c.source;
        std::remove("gamecontrollerdb.txt");
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        if (source == "SDL_GAMECONTROLLERCONFIG")
            SetEnv("SDL_GAMECONTROLLERCONFIG", mapping.c_str());
        if (source == "gamecontrollerdb.txt")
            WriteFileText("gamecontrollerdb.txt", "# a player's own mappings\n" + mapping + "\n");
        StartKit();
        Pad p = Attach(desc);
        ASSERT_TRUE(p.stick) << c.source;
        EXPECT_EQ(Poll(), 0) << c.source;
        Hold(p.stick, 1u << 5);
        EXPECT_EQ(Poll(), c.rawFive) << c.source;
        Hold(p.stick, 1u << 0);
        EXPECT_EQ(Poll(), c.rawZero) << c.source;
        Hold(p.stick, 0, SDL_HAT_RIGHT);
        EXPECT_EQ(Poll(), 4) << c.source;
        Detach(p);
        EndKit();
    }
}

TEST_F(JoypadTest, FourPadsAtOnceAndAFifthWaitsForAFreeSlot)
{
    StartKit();
    std::vector<Pad> pads;
    const char *names[] = {"Pad one", "Pad two", "Pad three", "Pad four", "Pad five", "Pad six"};
    for (int i = 0; i < 5; i++) {
        pads.push_back(Attach(UnknownPad(names[i], 8)));
        ASSERT_TRUE(pads.back().stick);
        Hold(pads.back().stick, 1u << i);   // pad i holds button i + 1
    }
    EXPECT_EQ(Poll(), 16 | 32 | 64 | 128) << "the fifth pad is not read";

    Detach(pads[2]);
    EXPECT_EQ(Poll(), 16 | 32 | 128 | 256) << "the fifth takes the third's slot";

    Pad sixth = Attach(UnknownPad(names[5], 8));
    ASSERT_TRUE(sixth.stick);
    Hold(sixth.stick, 1u << 5);
    EXPECT_EQ(Poll(), 16 | 32 | 128 | 256) << "four are in use again";
    Detach(pads[0]);
    EXPECT_EQ(Poll(), 32 | 128 | 256 | 512) << "the sixth takes the first's slot";
    for (Pad *p : {&pads[1], &pads[3], &pads[4], &sixth})
        Detach(*p);
    EXPECT_EQ(Poll(), 0);
}

// The real game, title to field, with a pad plugged in and pulled out
// while the hero walks.
TEST_F(JoypadTest, PadPluggedInAndPulledOutDuringPlay)
{
    Pad pad;
    int fieldFrames = 0;
    std::vector<int> heroX;
    int frames = 0;
    FrameHook = [&] {
        frames++;
        if (CurrentLoop != LoopField) {
            // START on the title, by the keyboard: SHOT pressed, released.
            SetTestPadState(frames > 62 && frames % 4 == 0 ? 16 : 0);
            if (frames > 2000)
                CloseWindowForTest();
            return;
        }
        SetTestPadState(0);
        fieldFrames++;
        heroX.push_back(ActorX[0]);
        if (fieldFrames == 10) {
            pad = Attach(KnownPad());
            SDL_JoystickSetVirtualAxis(pad.stick, 0, 32767);   // stick right, held on
        }
        if (fieldFrames == 30)
            Detach(pad);
        if (fieldFrames == 45)
            CloseWindowForTest();
    };
    EXPECT_EQ(RunGame(), 0);
    ASSERT_EQ(heroX.size(), 45u);
    // heroX[k] is the hero before field frame k + 1 moves him; the pad's
    // word is polled at the end of the frame it came in.
    for (int k = 1; k < 10; k++)
        EXPECT_EQ(heroX[k], heroX[0]) << "before the pad, frame " << k;
    EXPECT_GT(heroX[10], heroX[9]) << "the pad works on the frame after it came";
    EXPECT_GT(heroX[29], heroX[10] + 10) << "walking right on the pad";
    for (int k = 30; k < 45; k++)
        EXPECT_EQ(heroX[k], heroX[29]) << "after the pad was pulled out, frame " << k;
}

// On the key-configuration screen an unknown pad's buttons 7 and 12 become
// SHOT and JUMP; the title then starts on button 7 and not on button 1, and
// in play button 12 jumps.
TEST_F(JoypadTest, ButtonReboundOnTheKeyConfigurationAndUsedInPlay)
{
    // Steps of (frames, raw buttons held, hat), fed once the pad is there.
    const int Down = SDL_HAT_DOWN, None = SDL_HAT_CENTERED;
    struct Step {
        int frames;
        unsigned buttons;
        int hat;
    };
    std::vector<Step> steps = {
        {70, 0, None},                                    // the title's logo
        {2, 0, Down}, {2, 0, None}, {2, 0, Down}, {2, 0, None},   // to KEYCONFIG
        {2, 1u << 0, None}, {4, 0, None},                 // button 1: the default SHOT
        {2, 1u << 6, None}, {2, 0, None},                 // SHOT = button 7
        {2, 0, Down}, {2, 0, None},
        {2, 1u << 11, None}, {2, 0, None},                // JUMP = button 12
    };
    for (int i = 0; i < 4; i++) {
        steps.push_back({2, 0, Down});
        steps.push_back({2, 0, None});
    }
    steps.push_back({2, 1u << 2, None});                  // EXIT
    steps.push_back({70, 0, None});                       // the title's logo again
    steps.push_back({2, 1u << 0, None});                  // button 1 no longer starts
    steps.push_back({4, 0, None});
    steps.push_back({2, 1u << 6, None});                  // button 7: START
    steps.push_back({20, 0, None});
    steps.push_back({2, 1u << 11, None});                 // button 12: jump
    steps.push_back({30, 0, None});

    Pad own;
    size_t step = 0;
    int used = 0;
    std::vector<int> loops;
    int lowestZ = 0;
    FrameHook = [&] {
        if (!own.stick) {
            // The program's window is open now: the pad is there from the start.
            own = Attach(UnknownPad());
            ASSERT_TRUE(own.stick);
        }
        if (loops.empty() || loops.back() != CurrentLoop)
            loops.push_back(CurrentLoop);
        if (CurrentLoop == LoopField && ActorZ[0] < lowestZ)
            lowestZ = ActorZ[0];
        if (step >= steps.size()) {
            CloseWindowForTest();
            return;
        }
        Hold(own.stick, steps[step].buttons, steps[step].hat);
        if (++used >= steps[step].frames) {
            step++;
            used = 0;
        }
    };
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(KeyShot, 1024);
    EXPECT_EQ(KeyJump, 32768);
    EXPECT_EQ(KeyMagic, 64);
    EXPECT_EQ(KeyMenu, 128);
    std::vector<int> expected = {LoopTitle, LoopKeyConfig, LoopTitle, LoopField};
    EXPECT_EQ(loops, expected);
    EXPECT_LT(lowestZ, -8) << "button 12 made the hero jump";
}

// A pad's button 9 and the Escape key both set the word's 4096, but only
// the key ends the game. A recording keeps the key in a bit of its own, so
// a run that held button 9 plays back to the end it had live, and one that
// pressed Escape ends where it ended.
// Not in the Windows build: there, run under Wine in the one process of
// the shuffled whole-program runs, it has hung after its first case; the
// recording and its reading are the same code on every system.
#if !defined(_WIN32)
TEST_F(JoypadTest, ButtonNineAndEscapeRecordedPlayBackAsTheyWereLive)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    WriteFileText("start.json", ReadFileText(QW_SOURCE_DIR "/tests/soak/world.json"));
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "button 9");
        std::remove("qdww.sav");
        ResetGameState(ResetToProgramStart);
        ASSERT_EQ(CheckStateFile("start.json"), 0);
        Platform.recordFile = "live.txt";
        ASSERT_EQ(PrepareRunSave(nullptr, true), 0);
        Pad own;
        int frame = 0;
        FrameHook = [&] {
            if (!own.stick)
                own = Attach(UnknownPad());
            frame++;
            bool down = frame >= 60 && frame < 90;
            if (escape)
                SetTestPadState(down ? 4096 : 0);
            else
                Hold(own.stick, down ? 1u << 8 : 0);   // the ninth button
            if (frame >= 200)
                CloseWindowForTest();
        };
        int live = RunGame();
        FrameHook = nullptr;
        SetTestPadState(0);
        ASSERT_EQ(DumpState("live.json"), 0);
        Detach(own);
        EndKit();
        ReopenWindowForTest();
        Platform.recordFile.clear();
        EXPECT_EQ(escape ? frame < 100 : frame >= 200, true) << "the live run ended at frame " << frame;
        std::string recorded = ReadFileText("live.txt");
        EXPECT_NE(recorded.find("# format 2\n"), std::string::npos);
        // The Escape bit is 0x10000000: eight hex digits.
        bool escapeBit = std::regex_search(recorded, std::regex(" 0x1[0-9A-F]{7}\n"));
        EXPECT_EQ(escapeBit, escape) << recorded;
        EXPECT_NE(recorded.find(escape ? " 0x10001000\n" : " 0x1000\n"), std::string::npos) << recorded;

        int played = RunProgram(here, "--headless --play live.txt --load-state start.json --dump-state played.json");
        EXPECT_EQ(played, live == -1 ? 255 : live) << ReadFileText("stderr.txt");
        JsonValue a = ReadDump("live.json"), b = ReadDump("played.json");
        for (const char *key : {"PresentCounter", "HeldWord", "Loop", "ActorX", "ActorY", "RoomX", "RoomY"})
            EXPECT_EQ(a[key].json(), b[key].json()) << key;
    }
}
#endif
