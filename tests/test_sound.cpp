// SPDX-License-Identifier: MIT
// test_sound.cpp -- effects, music, fades and loops, heard through the
// mixer with no audio device: every check pulls mixed samples.
#include "platform/platform.h"
#include "platform/testhooks.h"
#include "sound/sound.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The game steps 75 times a second, so this is one step's audio in stereo frames: 640 at 48000 Hz,
// 588 at 44100 Hz. It reads the rate on every call, because one test reopens the mixer at another
// rate.
int FrameLength() { return MixerRate() / 75; }

// One game frame as the frame step runs it: the game's calls happen
// before, then the sound tick, then a frame's worth of audio is heard.
void RunFrames(int n, std::vector<int16_t> *heard = nullptr)
{
    std::vector<int16_t> buf(FrameLength() * 2);
    for (int i = 0; i < n; i++) {
        // The tick comes before the mix, so a volume step or halt made in a frame is already heard
        // in that same frame. Swapping the two would shift every frame count the tests expect by
        // one.
        SoundTick();
        MixAudio(buf.data(), FrameLength());
        if (heard)
            heard->insert(heard->end(), buf.begin(), buf.end());
    }
}

// Mixes without calling SoundTick, so fades and effect guards stand still. Tests of single handles
// use it to hear a sound with no game frame running.
std::vector<int16_t> Pull(int frames)
{
    std::vector<int16_t> buf((size_t)frames * 2);
    MixAudio(buf.data(), frames);
    return buf;
}

// The start position counts interleaved values, not stereo frames, so callers double a frame
// count. Silence here means exact zeros, with no tolerance.
bool Silent(const std::vector<int16_t> &s, size_t from = 0)
{
    for (size_t i = from; i < s.size(); i++)
        if (s[i] != 0)
            return false;
    return true;
}

// The whole file as plain decoding gives it, stereo interleaved.
std::vector<int16_t> DecodeTrack(int n, long *rate)
{
    // If the file can't be opened the result is empty and the rate is left untouched, so callers
    // check for an empty result before relying on either.
    char path[512];
    std::snprintf(path, sizeof path, "%s/qdbgm%02d.ogg", QW_DATA_DIR, n);
    OggVorbis_File vf;
    std::vector<int16_t> out;
    if (ov_fopen(path, &vf) != 0)
        return out;
    *rate = ov_info(&vf, -1)->rate;
    char buf[8192];
    int bitstream;
    long got;
    // The arguments ask for little-endian, 2-byte, signed samples. The count returned is in bytes,
    // which is why the end is found on the char buffer before the cast. Zero at the end of the
    // file and a negative error both stop the loop.
    while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bitstream)) > 0)
        out.insert(out.end(), (int16_t *)buf, (int16_t *)(buf + got));
    ov_clear(&vf);
    return out;
}

void WriteFile(const std::string &path, const std::vector<unsigned char> &bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// A missing file gives an empty vector rather than an error, so callers that cut pieces out of the
// result must check its size first.
std::vector<unsigned char> ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

// A stereo 16-bit WAV holding one constant value, to count voices by level.
std::vector<unsigned char> ConstantWav(int rate, int frames, int16_t value)
{
    std::vector<unsigned char> w;
    // WAV numbers are little-endian, so both writers push the lowest byte first whatever the
    // host's own byte order is.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) w.push_back(v >> (8 * i) & 255); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; i++) w.push_back(v >> (8 * i) & 255); };
    auto tag = [&](const char *t) { for (int i = 0; i < 4; i++) w.push_back((unsigned char)t[i]); };
    // A stereo 16-bit frame takes 4 bytes, and the RIFF size counts the 36 header bytes that
    // follow it plus the data. For 4800 frames the data size is 19200 and the RIFF size 19236.
    tag("RIFF"); u32(36 + frames * 4); tag("WAVE"); tag("fmt ");
    u32(16); u16(1); u16(2); u32(rate); u32(rate * 4); u16(4); u16(16);
    tag("data"); u32(frames * 4);
    for (int i = 0; i < frames * 2; i++)
        u16((uint16_t)value);
    return w;
}

// Each test starts with the mixer opened and the built data loaded. Fresh can also be called in
// the middle of a test: the comparisons of two runs rely on it putting the mixer, the guards and
// the track tables back to their starting state.
class Sound : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { EndAudio(); }
    static void Fresh()
    {
        InitAudio(false);
        LoadSounds();
    }
};

TEST_F(Sound, EverythingLoadsFromTheBuiltData)
{
    for (int n = 0; n < EffectCount; n++)
        EXPECT_GE(EffectHandles[n], 1) << "effect " << n;
    for (int n = 0; n < TrackCount; n++)
        EXPECT_GE(TrackHandles[n], 1) << "track " << n;
    EXPECT_EQ(CurrentTrack, NoTrack);
}

// Asks for the same effect in five frames running and compares the result with one undisturbed
// start. The expected sound is the single copy plus itself delayed by four frames, 5120
// interleaved values at 48000 Hz.
TEST_F(Sound, EffectGuardAllowsARestartOnlyInTheFifthFrame)
{
    std::vector<int16_t> once;
    PlaySe(SoundShot);
    RunFrames(10, &once);

    Fresh();
    std::vector<int16_t> heard;
    for (int f = 0; f < 10; f++) {
        if (f < 5)
            PlaySe(SoundShot);
        RunFrames(1, &heard);
    }
    // Frames 0-3 start it once, frame 4 again: two copies, four frames apart.
    size_t shift = (size_t)4 * FrameLength() * 2;
    ASSERT_EQ(heard.size(), once.size());
    ASSERT_FALSE(Silent(once));
    for (size_t i = 0; i < heard.size(); i++) {
        int expected = once[i] + (i >= shift ? once[i - shift] : 0);
        // One unit of slack covers rounding, since two copies mixed together need not round like
        // the sum of two copies rounded apart.
        ASSERT_NEAR(heard[i], expected, 1) << "sample " << i;
    }
}

TEST_F(Sound, FourthOverlappingStartCutsOffTheOldestBuffer)
{
    // Half a second of a constant 1000 at full level: the mix level counts
    // the buffers that play.
    const int rate = MixerRate();
    WriteFile("qwtest_sound_cut/level.wav", ConstantWav(rate, rate / 2, 1000));
    SetSoundLoadMode(0);
    // The 3 is the number of buffers, and so the number of copies that can overlap. The fourth
    // start below has to reuse one.
    int h = LoadSound("qwtest_sound_cut/level.wav", 3, -1);
    ASSERT_GE(h, 1);
    SetSoundVolume(10000, h);
    std::vector<int16_t> heard;
    // Each copy lasts 0.5 s. The start at 0.3 s takes over the buffer begun at 0 s, so from then
    // on the copies begun at 0.1, 0.2 and 0.3 s sound, ending at 0.6, 0.7 and 0.8 s. Had the
    // fourth start been ignored, the level at 0.55 s would be 2000.
    for (int k = 0; k < 4; k++) {   // starts at 0, 0.1, 0.2 and 0.3 s
        StartSound(h, 1, 1);
        std::vector<int16_t> piece = Pull(rate / 10);
        heard.insert(heard.end(), piece.begin(), piece.end());
    }
    std::vector<int16_t> rest = Pull(rate * 6 / 10);
    heard.insert(heard.end(), rest.begin(), rest.end());
    struct { int tenthsPlusHalf; int level; } expect[] = {
        {2, 3000},   // 0.25 s: three buffers
        {3, 3000},   // 0.35 s: the fourth start took the first buffer over
        {5, 3000},   // 0.55 s: a fourth voice, or no cut, would differ here
        {6, 2000},   // 0.65 s: the start at 0.1 s has ended
        {7, 1000},
        {8, 0},
    };
    for (auto e : expect) {
        // Turns tenths of a second into the index of a left sample, half a tenth further on to
        // stay clear of starts and ends. Entry 2 means 0.25 s, which at 48000 Hz is frame 12000
        // and index 24000.
        size_t at = ((size_t)e.tenthsPlusHalf * rate / 10 + rate / 20) * 2;
        EXPECT_EQ(heard[at], e.level) << "at " << e.tenthsPlusHalf << ".5 tenths";
        EXPECT_EQ(heard[at + 1], e.level);
    }
    EXPECT_EQ(IsSoundPlaying(h), 0);
    fs::remove_all("qwtest_sound_cut");
}

TEST_F(Sound, ThePlayersVolumesScaleTheMusicAndTheEffectsApart)
{
    const int rate = MixerRate();
    WriteFile("qwtest_sound_volumes/level.wav", ConstantWav(rate, rate / 10, 1000));
    SetSoundLoadMode(0);
    int effect = LoadSound("qwtest_sound_volumes/level.wav", 1, -1);
    // The load mode applies to the loads that follow it. The sound loaded under mode 0 is expected
    // to follow effectsVolume, the one loaded under mode 3 musicVolume.
    SetSoundLoadMode(3);
    int music = LoadSound("qddat/qdbgm00.ogg", 1, -1);
    ASSERT_GE(effect, 1);
    ASSERT_GE(music, 1);
    SetSoundVolume(10000, effect);
    SetSoundVolume(10000, music);
    StartSound(music, 1, 1);
    std::vector<int16_t> full = Pull(4096);
    ASSERT_FALSE(Silent(full, 1000));
    struct { int music, effects, effectHeard; } cases[] = {
        {100, 100, 1000}, {100, 50, 500}, {100, 0, 0}, {50, 100, 1000}, {0, 100, 1000}, {25, 1, 10},
    };
    for (auto c : cases) {
        Platform.musicVolume = c.music;
        Platform.effectsVolume = c.effects;
        // The music is halted so that the effect is measured alone, and later the effect is halted
        // for the music. Each restart begins at the top, which keeps the new samples lined up with
        // the reference in full.
        HaltSound(music);
        StartSound(effect, 1, 1);
        // Index 100 is the left sample of frame 50. A volume set before the start must therefore
        // already hold there, with no glide from an older level.
        EXPECT_EQ(Pull(64)[100], c.effectHeard) << c.music << " " << c.effects;
        HaltSound(effect);
        StartSound(music, 1, 1);
        std::vector<int16_t> heard = Pull(4096);
        // The odd step of 97 lands on the left and right channels in turn, so both are checked.
        for (size_t i = 1000; i < heard.size(); i += 97)
            ASSERT_NEAR(heard[i], full[i] * c.music / 100, 1) << c.music << " " << c.effects << " at " << i;
    }
    // These settings are global and outlive the fixture. Left changed, they would scale what later
    // tests hear.
    Platform.musicVolume = Platform.effectsVolume = 100;
    fs::remove_all("qwtest_sound_volumes");
}

TEST_F(Sound, LevelsAreHundredthsOfADecibel)
{
    const int rate = MixerRate();
    WriteFile("qwtest_sound_level/level.wav", ConstantWav(rate, rate / 10, 1000));
    SetSoundLoadMode(0);
    int h = LoadSound("qwtest_sound_level/level.wav", 1, -1);
    ASSERT_GE(h, 1);
    // 10000 is full level and each 100 below it is one decibel. 9000 is -10 dB, and 1000 *
    // 10^(-10/20) gives 316; 8000 is -20 dB and gives 100. Levels above 10000 count as full, and
    // zero or less is silent.
    struct { int level; int heard; } cases[] = {
        {10000, 1000}, {9000, 316}, {8000, 100}, {12000, 1000}, {0, 0}, {-300, 0},
    };
    for (auto c : cases) {
        SetSoundVolume(c.level, h);
        StartSound(h, 1, 1);
        EXPECT_EQ(Pull(64)[100], c.heard) << "level " << c.level;
        HaltSound(h);
    }
    fs::remove_all("qwtest_sound_level");
}

TEST_F(Sound, AVolumeChangeGlidesInsteadOfJumping)
{
    const int rate = MixerRate();
    WriteFile("qwtest_sound_glide/level.wav", ConstantWav(rate, rate, 1000));
    SetSoundLoadMode(0);
    int h = LoadSound("qwtest_sound_glide/level.wav", 1, -1);
    ASSERT_GE(h, 1);
    SetSoundVolume(10000, h);
    // The sound is already running when its level changes, which is the case that has to glide. A
    // level set before a start applies at once, as the levels test expects.
    StartSound(h, 3, 1);
    Pull(1000);
    SetSoundVolume(9000, h);   // -10 dB: 1000 becomes 316
    std::vector<int16_t> heard = Pull(2048);
    EXPECT_NEAR(heard[0], 1000, 2);
    int at = 1;
    // Compares neighbouring left samples until the target is reached. With steps of at most 2, the
    // drop of 684 needs at least 342 frames. If 316 never comes, the loop ends at 2048 and the
    // limit of 1024 below fails.
    for (; at < 2048 && heard[2 * at] != 316; at++)
        ASSERT_LE(std::abs(heard[2 * at] - heard[2 * at - 2]), 2) << "frame " << at;
    EXPECT_GT(at, 256);    // glided over hundreds of samples,
    EXPECT_LE(at, 1024);   // and arrived within a few milliseconds
    for (; at < 2048; at++)
        ASSERT_EQ(heard[2 * at], 316) << "frame " << at;
    fs::remove_all("qwtest_sound_glide");
}

TEST_F(Sound, EveryOperationOnABadHandleDoesNothing)
{
    // -1 is what a failed load returns, so the game can pass such a handle on without checking it.
    // 0 is bad too, because valid handles start at 1.
    for (int h : {-1, 0, 9999}) {
        EXPECT_EQ(StartSound(h, 1, 1), -1);
        EXPECT_EQ(HaltSound(h), -1);
        EXPECT_EQ(IsSoundPlaying(h), -1);
        EXPECT_EQ(SetSoundVolume(9000, h), -1);
        EXPECT_EQ(SetSoundLoopPoint(100, h), -1);
    }
}

TEST_F(Sound, NumbersOutsideTheTablesAreIgnored)
{
    PlayMusic(TrackWorld);
    RunFrames(1);
    for (int n : {-1, EffectCount, 1000, INT_MIN})
        PlaySe(n);
    // A rejected number must not leave a guard set on some real effect, so the whole table is
    // checked.
    for (int n = 0; n < EffectCount; n++)
        EXPECT_EQ(EffectGuard[n], 0) << n;
    // A number past the end returns 0 and leaves the current track and its fade direction alone,
    // unlike a negative one, which is returned as given and starts a fade-out.
    for (int n : {TrackCount, 99, INT_MAX})
        EXPECT_EQ(PlayMusic(n), 0) << n;
    EXPECT_EQ(CurrentTrack, TrackWorld);
    EXPECT_EQ(TrackFadeStep[TrackWorld], 1);
    // Any negative number only fades the current track out.
    EXPECT_EQ(PlayMusic(-3), -3);
    EXPECT_EQ(CurrentTrack, NoTrack);
    EXPECT_EQ(TrackFadeStep[TrackWorld], -1);
}

TEST_F(Sound, PlayMusicOfTheCurrentTrackRestartsNothing)
{
    std::vector<int16_t> straight;
    EXPECT_EQ(PlayMusic(TrackWorld), TrackWorld);
    RunFrames(60, &straight);

    Fresh();
    std::vector<int16_t> heard;
    PlayMusic(TrackWorld);
    RunFrames(30, &heard);
    // The second call comes halfway through the 60 frames. A restart or a change of volume there
    // would make the later half differ from the uninterrupted run, which is compared sample for
    // sample.
    EXPECT_EQ(PlayMusic(TrackWorld), 0);   // already the current track: nothing
    RunFrames(30, &heard);
    EXPECT_EQ(CurrentTrack, TrackWorld);
    EXPECT_EQ(heard, straight);
}

TEST_F(Sound, FadesHaltTheOldTrack)
{
    // Both lengths fit a volume of 90: falling by 1 a frame it takes 90 frames to reach 0, and by
    // 5 a frame 18.
    struct Case { const char *name; bool fast; int frames; } cases[] = {
        {"switch to the boss track", false, 90},
        {"StopMusicFast", true, 18},
    };
    for (const Case &c : cases) {
        // What the boss track alone sounds like after the switch.
        Fresh();
        // These silent frames match the 10 that the old track plays in the second run. Both runs
        // then last the same time after the boss track starts, so their last ten frames line up.
        RunFrames(10);
        PlayMusic(TrackBoss);
        std::vector<int16_t> alone;
        RunFrames(c.frames + 10, &alone);

        Fresh();
        EXPECT_EQ(PlayMusic(TrackLevel), TrackLevel);
        RunFrames(10);
        if (c.fast)
            StopMusicFast();
        else
            EXPECT_EQ(PlayMusic(TrackBoss), TrackBoss);
        std::vector<int16_t> heard;
        for (int k = 1; k <= c.frames; k++) {
            RunFrames(1, &heard);
            // The old track must still play in every frame before the last of its fade, and be
            // halted in the very frame its volume reaches 0.
            EXPECT_EQ(IsSoundPlaying(TrackHandles[TrackLevel]), k < c.frames ? 1 : 0) << c.name << " frame " << k;
        }
        EXPECT_EQ(TrackVolume[TrackLevel], 0) << c.name;
        RunFrames(10, &heard);
        EXPECT_EQ(IsSoundPlaying(TrackHandles[TrackLevel]), 0) << c.name;
        std::vector<int16_t> after(heard.end() - 10 * FrameLength() * 2, heard.end());
        if (c.fast) {
            EXPECT_EQ(CurrentTrack, NoTrack);
            EXPECT_TRUE(Silent(after)) << c.name;
        } else {
            EXPECT_EQ(CurrentTrack, TrackBoss);
            // An exact match shows that the old track adds nothing any more, and that the fade did
            // not disturb the new track's position or level.
            EXPECT_EQ(after, std::vector<int16_t>(alone.end() - 10 * FrameLength() * 2, alone.end()))
                << c.name;
        }
    }
}

TEST_F(Sound, StopMusicFastThenPlayMusicRestartsFromTheBeginningAtFullVolume)
{
    std::vector<int16_t> fresh;
    PlayMusic(TrackWorld);
    RunFrames(20, &fresh);

    Fresh();
    PlayMusic(TrackWorld);
    RunFrames(100);
    StopMusicFast();
    // Five frames are too few for the fast fade, which takes 18, so the track is still sounding at
    // a lowered volume when it is asked for again.
    RunFrames(5);
    EXPECT_EQ(CurrentTrack, NoTrack);
    EXPECT_EQ(IsSoundPlaying(TrackHandles[TrackWorld]), 1);   // still fading
    PlayMusic(TrackWorld);
    std::vector<int16_t> heard;
    RunFrames(20, &heard);
    EXPECT_EQ(TrackVolume[TrackWorld], MusicVolume);
    // Equality from the first sample rules out both resuming at the old position and gliding up
    // from the half-faded level.
    EXPECT_EQ(heard, fresh);
}

TEST_F(Sound, LoopingTracksContinueAtTheirLoopPointSampleExactly)
{
    for (int t = 0; t < 3; t++) {
        long rate = 0;
        std::vector<int16_t> file = DecodeTrack(t, &rate);
        ASSERT_FALSE(file.empty());
        ASSERT_EQ(rate, MixerRate()) << "the check compares samples one to one";
        size_t frames = file.size() / 2;
        // Loop points are kept in milliseconds, so a value of 1500 at 48000 Hz would mean frame
        // 72000.
        size_t loop = (size_t)TrackLoopPoint[t] * rate / 1000;
        // At full level the mixer passes samples through unchanged, which the exact comparison
        // with the decoded file depends on.
        SetSoundVolume(10000, TrackHandles[t]);
        StartSound(TrackHandles[t], 3, 1);
        size_t extra = (size_t)rate;
        std::vector<int16_t> heard = Pull((int)(frames + extra));
        ASSERT_EQ(IsSoundPlaying(TrackHandles[t]), 1);
        ASSERT_TRUE(std::equal(file.begin(), file.end(), heard.begin())) << "track " << t;
        // One more second is heard past the end. Its first frame must be the file's frame at the
        // loop point, with none skipped, repeated or silent in between.
        for (size_t i = 0; i < extra * 2; i++)
            ASSERT_EQ(heard[frames * 2 + i], file[loop * 2 + i]) << "track " << t << " sample " << i;
        // No click: the step across the join is no bigger than the music's own.
        int biggest = 0;
        // Samples are interleaved, so the previous one of the same channel lies two places back.
        for (size_t i = 2; i < file.size(); i++)
            biggest = std::max(biggest, std::abs(file[i] - file[i - 2]));
        for (int ch = 0; ch < 2; ch++)
            EXPECT_LE(std::abs(heard[frames * 2 + ch] - heard[frames * 2 - 2 + ch]), biggest) << "track " << t;
        HaltSound(TrackHandles[t]);
    }
}

TEST_F(Sound, OnceOnlyTracksEndAndAreNotRestarted)
{
    for (int t = 3; t < 5; t++) {
        long rate = 0;
        size_t frames = DecodeTrack(t, &rate).size() / 2;
        ASSERT_GT(frames, 0u);
        EXPECT_EQ(PlayMusic(t), t);
        // Pull runs no ticks, so the track ends while the game's tables stand still. The extra
        // 4800 frames must be silent.
        std::vector<int16_t> heard = Pull((int)frames + 4800);
        EXPECT_EQ(IsSoundPlaying(TrackHandles[t]), 0) << "track " << t;
        EXPECT_TRUE(Silent(heard, frames * 2)) << "track " << t;
        // A track that has ended is still the current one, so asking for it again returns 0 and
        // starts nothing.
        EXPECT_EQ(PlayMusic(t), 0);
        RunFrames(2);
        EXPECT_EQ(IsSoundPlaying(TrackHandles[t]), 0) << "track " << t;
        // Ended or not, its fade-out counts as the frames run: the tables
        // must not depend on the sound card's clock.
        StopMusicFast();
        RunFrames(17);
        // 17 steps of 5 take the volume from 90 to 5, and the eighteenth brings it to 0.
        EXPECT_EQ(TrackVolume[t], 5) << "track " << t;
        RunFrames(1);
        EXPECT_EQ(TrackVolume[t], 0) << "track " << t;
    }
}

TEST_F(Sound, AtAnotherDeviceRateFilesAreConvertedAndStillLoopWithoutAGap)
{
    // Opens the mixer again over the one SetUp made. The sounds have to be loaded after this,
    // since effects are converted to the mixer's rate at load time.
    InitAudioAtRate(44100);
    LoadSounds();
    long rate = 0;
    std::vector<int16_t> file = DecodeTrack(2, &rate);
    // Lengths from the file are scaled to the new rate: 480000 frames at 48000 Hz become 441000 at
    // 44100 Hz.
    size_t frames = file.size() / 2 * 44100 / rate;
    size_t loop = (size_t)TrackLoopPoint[2] * 44100 / 1000;
    SetSoundVolume(10000, TrackHandles[2]);
    StartSound(TrackHandles[2], 3, 1);
    std::vector<int16_t> heard = Pull((int)frames + 44100);
    EXPECT_EQ(IsSoundPlaying(TrackHandles[2]), 1);
    int biggest = 0;
    for (size_t i = 2; i < file.size(); i++)
        biggest = std::max(biggest, std::abs(file[i] - file[i - 2]));
    // Around the join: no step bigger than the music's own, no run of silence.
    size_t zeros = 0, longest = 0;
    // The window reaches 4000 frames back because the converted end can come a little early.
    // Conversion changes samples slightly, hence the 200 of slack on the step. The zero run counts
    // interleaved values, so 20 of them are 10 frames.
    for (size_t i = (frames - 4000) * 2; i < (frames + 2000) * 2; i++) {
        EXPECT_LE(std::abs(heard[i] - heard[i - 2]), biggest + 200) << "sample " << i;
        zeros = heard[i] == 0 ? zeros + 1 : 0;
        longest = std::max(longest, zeros);
    }
    EXPECT_LT(longest, 20u);
    // What follows the end is what follows the loop point. SDL's converter
    // gives a little less than the exact ratio (under 0.1 %), so the end is
    // looked for near where it should be.
    size_t end = 0;
    double best = 1e300, energy = 0;
    // Tries each possible end and compares 1000 left samples after it with those after the loop
    // point. The smallest sum of squared differences marks the real end.
    for (size_t at = frames - frames / 1000; at < frames + 50; at++) {
        double diff = 0;
        for (size_t i = 200; i < 2200; i += 2)
            diff += std::pow(heard[(at + i) * 2] - heard[(loop + i) * 2], 2);
        if (diff < best) {
            best = diff;
            end = at;
        }
    }
    // The loop body's own energy gives the error a scale: the best match may differ by less than 1
    // % of it, however loud the passage is.
    for (size_t i = 200; i < 2200; i += 2)
        energy += std::pow(heard[(loop + i) * 2], 2);
    EXPECT_LT(best, energy * 0.01) << "the loop body does not come back";
    // A best match at the very first position tried could mean that the real end lies before the
    // search range.
    EXPECT_GT(end, frames - frames / 1000);
    // A once-only track ends where its length says.
    size_t once = DecodeTrack(4, &rate).size() / 2 * 44100 / rate;
    StartSound(TrackHandles[4], 1, 1);
    SetSoundVolume(10000, TrackHandles[4]);
    // Stops 0.2 % before the computed end, more than the converter's shortfall, so the track must
    // still be playing here.
    Pull((int)once - once / 500);
    EXPECT_EQ(IsSoundPlaying(TrackHandles[4]), 1);
    Pull(1000);
    EXPECT_EQ(IsSoundPlaying(TrackHandles[4]), 0);
    // An effect (mono 48 kHz) is converted at load time and lasts as long.
    StartSound(EffectHandles[4], 1, 1);
    // Brackets the effect's length: it still sounds after 0.85 s and has ended by 0.95 s.
    Pull(44100 * 85 / 100);
    EXPECT_EQ(IsSoundPlaying(EffectHandles[4]), 1);
    Pull(44100 / 10);
    EXPECT_EQ(IsSoundPlaying(EffectHandles[4]), 0);
}

// A data folder of our own making, in a scratch working folder.
class SoundFiles : public ::testing::Test {
protected:
    // Sound files are looked up relative to the working folder, so the tests move into a scratch
    // one. SetUp only opens the mixer: each test first writes the files it wants and then calls
    // LoadSounds itself.
    fs::path home, scratch;
    void SetUp() override
    {
        home = fs::current_path();
        // The process number keeps test programs running at the same time out of each other's
        // folders.
        scratch = fs::temp_directory_path() / ("qwsound-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch / "qddat");
        fs::current_path(scratch);
        InitAudio(false);
    }
    void TearDown() override
    {
        // Audio is shut down and the old working folder restored before the scratch folder is
        // deleted, so nothing is still using it.
        EndAudio();
        fs::current_path(home);
        fs::remove_all(scratch);
    }
};

TEST_F(SoundFiles, MissingFilesLeaveEverySoundSilent)
{
    LoadSounds();
    for (int n = 0; n < EffectCount; n++) {
        EXPECT_EQ(EffectHandles[n], -1);
        PlaySe(n);
    }
    for (int n = 0; n < TrackCount; n++)
        EXPECT_EQ(TrackHandles[n], -1);
    // PlayMusic returns the track number even though there is no handle to start, so the game's
    // flow does not depend on the files being there.
    EXPECT_EQ(PlayMusic(TrackWorld), TrackWorld);
    EXPECT_EQ(PlayMusic(TrackGameOver), TrackGameOver);
    std::vector<int16_t> heard;
    RunFrames(20, &heard);
    StopMusicFast();
    RunFrames(20, &heard);
    EXPECT_TRUE(Silent(heard));
    // The volumes run as they do with the files there.
    EXPECT_EQ(TrackVolume[TrackWorld], MusicVolume - 40);
    EXPECT_EQ(TrackVolume[TrackGameOver], 0);
}

TEST_F(SoundFiles, EffectFallsBackToOggAndDamagedFilesGiveMinusOne)
{
    std::string data = QW_DATA_DIR;
    std::vector<unsigned char> ogg = ReadFile(data + "/qdbgm04.ogg");
    std::vector<unsigned char> wav = ReadFile(data + "/se03.wav");
    ASSERT_GT(ogg.size(), 5000u);
    WriteFile("qddat/se05.ogg", ogg);                               // only the Ogg
    // 40 bytes are fewer than the 44 a plain WAV header takes, so no audio is left.
    WriteFile("qddat/se06.wav", std::vector<unsigned char>(wav.begin(), wav.begin() + 40));
    std::vector<unsigned char> junk(3000, 0x5A);
    // Only the signature is right and the rest is filler, so the loader has to reject the file by
    // its contents. The same buffer is then given the Ogg signature.
    std::memcpy(junk.data(), "RIFF", 4);
    WriteFile("qddat/se00.wav", junk);
    std::memcpy(junk.data(), "OggS", 4);
    WriteFile("qddat/se01.ogg", junk);
    WriteFile("qddat/qdbgm01.ogg", junk);
    WriteFile("qddat/qdbgm02.ogg", std::vector<unsigned char>(ogg.begin(), ogg.begin() + 200));
    // Cut in the middle of its audio: it plays what there is and ends.
    WriteFile("qddat/qdbgm03.ogg", std::vector<unsigned char>(ogg.begin(), ogg.begin() + ogg.size() / 3));
    LoadSounds();

    EXPECT_GE(EffectHandles[5], 1);
    for (int n : {0, 1, 6})
        EXPECT_EQ(EffectHandles[n], -1) << "effect " << n;
    // Tracks 0 and 4 have no file, track 1 is filler, and track 2 breaks off after 200 bytes,
    // before its headers are complete.
    for (int n : {0, 1, 2, 4})
        EXPECT_EQ(TrackHandles[n], -1) << "track " << n;

    PlaySe(SoundHurt);
    EXPECT_EQ(IsSoundPlaying(EffectHandles[5]), 1);
    // Goes through the failed effects as well as the loaded one, since playing a -1 handle must do
    // no harm.
    for (int n = 0; n < EffectCount; n++)
        PlaySe(n);
    PlayMusic(TrackGameOver);
    std::vector<int16_t> heard;
    // 600 frames are 8 seconds, by the end of which the effect and the shortened track must both
    // have run out.
    RunFrames(600, &heard);
    EXPECT_FALSE(Silent(heard));
    EXPECT_EQ(IsSoundPlaying(EffectHandles[5]), 0);
    // The shortened track may load or be refused. If it loads it has to end by itself, and either
    // way the last frame heard must be silent.
    if (TrackHandles[3] != -1) {
        EXPECT_EQ(IsSoundPlaying(TrackHandles[3]), 0);
    }
    EXPECT_TRUE(Silent(heard, heard.size() - 2 * FrameLength()));
}

}  // namespace
