// The synthesised game clips and the OpenAL output on this machine's device (the null device
// under CTest).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "backends/headless/headless.h"
#include "backends/openal/openal_output.h"
#include "backends/openal/synth.h"

namespace {

using engine::AudioClip;
using engine::kSynthSampleRate;

// Near zero: a step this small at a start or end is inaudible.
constexpr int kEdgeLimit = 200;

const std::vector<AudioClip>& GameClips() {
    static const std::vector<AudioClip> clips = {
        {"Audio/jump", 0.3f},      {"Audio/coin-drop", 0.4f}, {"Audio/fall", 1.0f},
        {"Audio/diamond", 0.4f},   {"Audio/key", 0.5f},       {"Audio/button-click", 0.2f},
        {"Audio/bg-music", 96.0f}, {"Audio/not-a-clip", 0.3f}};
    return clips;
}

int Peak(const std::vector<int16_t>& pcm) {
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

TEST(Synth, EveryClipIsItsLengthAudibleUnclippedAndClickFree) {
    for (const AudioClip& clip : GameClips()) {
        SCOPED_TRACE(clip.name);
        const std::vector<int16_t> pcm = engine::SynthesizeClip(clip, kSynthSampleRate);
        const auto expected = static_cast<size_t>(std::lround(clip.length * kSynthSampleRate));
        ASSERT_EQ(pcm.size(), expected);
        const int peak = Peak(pcm);
        EXPECT_GT(peak, 3000) << "too quiet";
        EXPECT_LT(peak, 32767) << "clips";
        EXPECT_LT(std::abs(static_cast<int>(pcm.front())), kEdgeLimit);
        EXPECT_LT(std::abs(static_cast<int>(pcm.back())), kEdgeLimit);
        EXPECT_EQ(pcm, engine::SynthesizeClip(clip, kSynthSampleRate)) << "not deterministic";
    }
}

TEST(Synth, ClipsDifferByNameAndFollowTheRate) {
    const auto jump = engine::SynthesizeClip({"Audio/jump", 0.3f}, kSynthSampleRate);
    const auto key = engine::SynthesizeClip({"Audio/key", 0.3f}, kSynthSampleRate);
    EXPECT_NE(jump, key);
    EXPECT_EQ(engine::SynthesizeClip({"Audio/jump", 0.3f}, 44100).size(), 13230u);
    // A degenerate length still gives a playable (one-sample) buffer.
    EXPECT_EQ(engine::SynthesizeClip({"Audio/jump", 0.0f}, kSynthSampleRate).size(), 1u);
    EXPECT_EQ(engine::SynthesizeClip({"Audio/jump", -1.0f}, kSynthSampleRate).size(), 1u);
}

// The music loops: its start and end meet without a step, and it keeps sounding throughout.
TEST(Synth, MusicLoopsSeamlesslyAndNeverGoesQuiet) {
    const auto pcm = engine::SynthesizeClip({"Audio/bg-music", 96.0f}, kSynthSampleRate);
    EXPECT_LT(std::abs(pcm.back() - pcm.front()), kEdgeLimit);
    const size_t second = kSynthSampleRate;
    for (size_t at = 0; at + second <= pcm.size(); at += second) {
        const std::vector<int16_t> part(pcm.begin() + at, pcm.begin() + at + second);
        EXPECT_GT(Peak(part), 1000) << "quiet at " << at / second << " s";
    }
}

// One cycle of the music, played over and over, is the whole loop: the same samples but at each
// cycle's seam, where every part of the music is already fading to silence and the cycle's own
// fade (4 ms in, 20 ms out) only makes it a little quieter.
TEST(Synth, TheMusicsCycleLoopedIsTheWholeMusic) {
    const AudioClip music{"Audio/bg-music", 96.0f};
    const AudioClip cycle = engine::LoopCycle(music);
    EXPECT_FLOAT_EQ(cycle.length, 8.0f);
    const auto whole = engine::SynthesizeClip(music, kSynthSampleRate);
    const auto once = engine::SynthesizeClip(cycle, kSynthSampleRate);
    ASSERT_EQ(whole.size(), once.size() * 12);
    const size_t fadeIn = kSynthSampleRate * 4 / 1000, fadeOut = kSynthSampleRate * 20 / 1000;
    for (size_t i = 0; i < whole.size(); ++i) {
        const size_t at = i % once.size();
        if (at > fadeIn && at + fadeOut < once.size()) {
            ASSERT_EQ(once[at], whole[i]) << "at sample " << i;
        } else {
            ASSERT_LE(std::abs(once[at]), std::abs(whole[i]) + 1) << "at sample " << i;
        }
    }
    EXPECT_EQ(engine::LoopCycle({"Audio/bg-music", 20.0f}).length, 20.0f);  // not whole cycles
    EXPECT_EQ(engine::LoopCycle({"Audio/jump", 0.3f}).length, 0.3f);
}

// Made a step at a time (over frames), every clip is the same, sample for sample.
TEST(Synth, AClipMadeInStepsIsTheClipMadeAtOnce) {
    for (const AudioClip& clip : GameClips()) {
        SCOPED_TRACE(clip.name);
        engine::ClipSynthesis synthesis(clip, kSynthSampleRate);
        size_t steps = 1;
        while (!synthesis.Step()) ++steps;
        EXPECT_TRUE(synthesis.Step());  // a whole clip stays whole
        EXPECT_EQ(synthesis.Pcm(), engine::SynthesizeClip(clip, kSynthSampleRate));
        if (clip.length > 10.0f) {
            EXPECT_GT(steps, 100u) << "a long clip is made in many steps";
        }
    }
}

class OpenAlOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!output.Open(error)) GTEST_SKIP() << "no OpenAL device here: " << error;
        backend.engine().audio().SetOutput(&output);
    }
    void TearDown() override { backend.engine().audio().SetOutput(nullptr); }

    engine::AudioSource& MakeSource(const AudioClip& clip, bool loop) {
        auto& s = backend.engine().CreateObject("speaker").AddComponent<engine::AudioSource>();
        s.clip = clip;
        s.loop = loop;
        return s;
    }

    // Frames a millisecond apart in real time, as a display's are apart, until `done` (at most
    // `seconds` of real time): making clips ahead takes a share of each frame's time, not of
    // each step's.
    bool RunFramesUntil(const std::function<bool()>& done, double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            backend.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    engine::OpenAlOutput output;  // declared first: it outlives the engine's sources
    engine::HeadlessBackend backend;
};

TEST_F(OpenAlOutputTest, PlaysPansAndStopsASourceWithoutErrors) {
    engine::AudioSource& music = MakeSource({"Audio/bg-music", 96.0f}, true);
    music.SetVolume(0.5f);
    music.Play();
    EXPECT_TRUE(RunFramesUntil([&] { return output.IsSounding(music); }, 20.0));
    music.SetPanStereo(-0.7f);
    music.SetVolume(0.2f);
    output.Update(backend.engine().audio());
    music.PlayOneShot({"Audio/diamond", 0.4f}, 0.8f);
    music.Play();  // a replay restarts the same voice
    EXPECT_TRUE(output.IsSounding(music));
    music.Stop();
    EXPECT_FALSE(output.IsSounding(music));
    EXPECT_EQ(output.ErrorCount(), 0);
}

// Clips asked for ahead are made over frames, the shortest first; one played before it is ready
// is made at once, and asking again for a ready clip changes nothing.
TEST_F(OpenAlOutputTest, PreparedClipsAreMadeOverFramesOrAtOnceWhenPlayedFirst) {
    engine::Audio& audio = backend.engine().audio();
    audio.Prepare({"Audio/bg-music", 96.0f});
    audio.Prepare({"Audio/jump", 0.3f});
    audio.Prepare({"Audio/key", 0.5f});
    EXPECT_EQ(output.Preparing(), 3u);
    EXPECT_FALSE(output.IsReady({"Audio/jump", 0.3f}, false));
    EXPECT_TRUE(backend.RunUntil([&] { return output.IsReady({"Audio/jump", 0.3f}, false); }, 0.1));
    EXPECT_FALSE(output.IsReady({"Audio/bg-music", 96.0f}, true));
    engine::AudioSource& speaker = MakeSource({"Audio/key", 0.5f}, false);
    speaker.Play();
    EXPECT_TRUE(output.IsReady({"Audio/key", 0.5f}, false));
    EXPECT_TRUE(output.IsSounding(speaker));
    EXPECT_TRUE(RunFramesUntil([&] { return output.Preparing() == 0; }, 20.0));
    EXPECT_TRUE(output.IsReady({"Audio/bg-music", 96.0f}, true));
    EXPECT_FALSE(output.IsReady({"Audio/bg-music", 96.0f}, false));  // only its cycle is made
    engine::AudioSource& music = MakeSource({"Audio/bg-music", 96.0f}, true);
    music.Play();
    EXPECT_TRUE(output.IsSounding(music));
    EXPECT_FALSE(output.IsReady({"Audio/bg-music", 96.0f}, false));  // the loop plays the cycle
    audio.Prepare({"Audio/jump", 0.3f});
    output.Prepare({"Audio/jump", 0.3f});
    EXPECT_EQ(output.Preparing(), 0u);
    EXPECT_EQ(output.ErrorCount(), 0);
}

// More one-shots than the pool holds reuse voices; a destroyed source's voice is deleted.
TEST_F(OpenAlOutputTest, OneShotsShareAPoolAndRemovedSourcesLoseTheirVoice) {
    engine::AudioSource& jump = MakeSource({"Audio/jump", 0.3f}, false);
    for (int i = 0; i < 20; ++i) jump.PlayOneShot({"Audio/coin-drop", 0.4f});
    jump.Play();
    EXPECT_TRUE(output.IsSounding(jump));
    // Only the address is used once the object is gone: the engine keeps it until later loads.
    jump.Object().Destroy();
    backend.RunFrame();
    EXPECT_FALSE(output.IsSounding(jump));
    EXPECT_EQ(output.ErrorCount(), 0);
}

// A looping play of a clip not made yet does not make it in its frame: it waits, its clip made
// first over the frames after, then sounds; one stopped while it waits never starts.
TEST_F(OpenAlOutputTest, ALoopWaitsForItsClipWhichIsMadeFirst) {
    engine::Audio& audio = backend.engine().audio();
    audio.Prepare({"Audio/jump", 0.3f});
    audio.Prepare({"Audio/key", 0.5f});
    engine::AudioSource& music = MakeSource({"Audio/bg-music", 96.0f}, true);
    engine::AudioSource& stopped = MakeSource({"Audio/bg-music", 96.0f}, true);
    music.Play();
    stopped.Play();
    EXPECT_TRUE(output.IsWaiting(music));
    EXPECT_FALSE(output.IsSounding(music));
    EXPECT_FALSE(output.IsReady({"Audio/bg-music", 96.0f}, true));
    stopped.Stop();
    EXPECT_FALSE(output.IsWaiting(stopped));
    EXPECT_TRUE(RunFramesUntil([&] { return output.IsSounding(music); }, 20.0));
    EXPECT_FALSE(output.IsWaiting(music));
    EXPECT_FALSE(output.IsSounding(stopped));
    EXPECT_EQ(output.Preparing(), 2u);  // the shorter clips asked for earlier still wait
    engine::AudioSource& again = MakeSource({"Audio/bg-music", 96.0f}, true);
    again.Play();  // made now: it sounds at once
    EXPECT_TRUE(output.IsSounding(again));
    EXPECT_EQ(output.ErrorCount(), 0);
}

// A minimised window: what sounds pauses and comes back; what stopped meanwhile stays stopped.
TEST_F(OpenAlOutputTest, PausedSoundResumesWhereItWasUnlessStoppedMeanwhile) {
    engine::AudioSource& music = MakeSource({"Audio/bg-music", 96.0f}, true);
    engine::AudioSource& loop = MakeSource({"Audio/jump", 0.3f}, true);
    music.Play();
    loop.Play();
    ASSERT_TRUE(
        RunFramesUntil([&] { return output.IsSounding(music) && output.IsSounding(loop); }, 20.0));
    output.SetPaused(true);
    EXPECT_TRUE(output.IsPaused());
    EXPECT_FALSE(output.IsSounding(music));
    EXPECT_FALSE(output.IsSounding(loop));
    loop.Stop();
    output.SetPaused(false);
    EXPECT_TRUE(output.IsSounding(music));
    EXPECT_FALSE(output.IsSounding(loop));
    EXPECT_EQ(output.ErrorCount(), 0);
}

}  // namespace
