// The audio model as the headless recorder hears it, and the playback data renderers read.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/audio.h"
#include "platform/null_audio.h"
#include "platform/visual.h"

using engine::AudioClip;
using engine::AudioSource;
using engine::SoundEvent;
using engine::SoundEventKind;
using enginetest::EngineTest;

namespace {

// Every comparison with NaN is false, so a clamp built from plain comparisons can let it through.
// The tests below feed it to volume, pan and the one-shot scale.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class AudioTest : public EngineTest {
protected:
    // The clip is given as name and length in seconds. The source starts out silent, so a test can
    // set volume and pan before the first Play.
    AudioSource& MakeSource(const std::string& name, AudioClip clip, bool loop = false) {
        AudioSource& s = E().CreateObject(name).AddComponent<AudioSource>();
        s.clip = std::move(clip);
        s.loop = loop;
        return s;
    }
    // Returned by value: each call is a fresh snapshot, and a vector kept from an earlier call
    // does not grow.
    std::vector<SoundEvent> Heard() { return backend.sounds().Events(); }
};

TEST_F(AudioTest, PlayIsRecordedWithEverythingAPlayerWouldHear) {
    // Two frames go by first, so the recorded frame number has to be 2 and not a 0 that an unset
    // field could also show.
    backend.RunFrames(2);
    AudioSource& s = MakeSource("music", {"audio/theme.ogg", 3.0f}, true);
    s.SetVolume(0.4f);
    s.SetPanStereo(-0.5f);
    s.Play();
    ASSERT_EQ(Heard().size(), 1u);
    // A copy, since Heard() hands back a temporary vector and a reference to its element would
    // dangle after this line.
    const SoundEvent e = Heard()[0];
    EXPECT_EQ(e.kind, SoundEventKind::Play);
    EXPECT_EQ(e.source, "music");
    EXPECT_EQ(e.clip, "audio/theme.ogg");
    EXPECT_FLOAT_EQ(e.volume, 0.4f);
    EXPECT_FLOAT_EQ(e.pan, -0.5f);
    EXPECT_TRUE(e.loop);
    EXPECT_EQ(e.frame, 2u);
    EXPECT_EQ(backend.sounds().CountPlays("audio/theme.ogg"), 1u);
}

TEST_F(AudioTest, NonLoopingClipStopsAfterItsLengthInRealTime) {
    AudioSource& s = MakeSource("jump", {"audio/jump.wav", 0.5f});
    E().time().SetTimeScale(0.0f);  // a paused game still lets a sound finish
    s.Play();
    backend.RunFrames(29);
    EXPECT_TRUE(s.IsPlaying());
    backend.RunFrame();  // 30 frames of 1/60 s: the half second is up
    EXPECT_FALSE(s.IsPlaying());
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[1].kind, SoundEventKind::Stop);
    EXPECT_EQ(Heard()[1].frame, 30u);

    s.Play();  // a replay starts the clock again
    backend.RunFrames(29);
    EXPECT_TRUE(s.IsPlaying());
    // This second Play comes 29 frames in. If the old clock ran on, the source would stop one
    // frame later and the check after 29 more frames would fail.
    s.Play();
    backend.RunFrames(29);
    EXPECT_TRUE(s.IsPlaying());
    backend.RunFrame();
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioTest, LoopingClipPlaysUntilStopped) {
    AudioSource& s = MakeSource("engine hum", {"audio/hum.wav", 0.25f}, true);
    s.Play();
    // Ten seconds is forty lengths of the 0.25 s clip, and going round again adds no event: the
    // log ends with one Play and one Stop.
    backend.RunSeconds(10);
    EXPECT_TRUE(s.IsPlaying());
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    s.Stop();  // stopping a stopped source is silent
    ASSERT_EQ(Heard().size(), 2u);
    EXPECT_EQ(Heard()[1].kind, SoundEventKind::Stop);
}

TEST_F(AudioTest, DeactivatingOrDestroyingTheObjectStopsIt) {
    AudioSource& a = MakeSource("a", {"audio/a.wav", 5.0f});
    AudioSource& b = MakeSource("b", {"audio/b.wav", 5.0f}, true);
    engine::SceneObject& root = E().CreateObject("root");
    b.Object().SetParent(&root);
    a.Play();
    b.Play();
    // No frame has run since the Play calls, so the stops must come from SetActive itself and not
    // from a clip running out.
    a.Object().SetActive(false);
    root.SetActive(false);  // a parent going inactive stops a looping child
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_FALSE(b.IsPlaying());
    // Events 0 and 1 are the two plays; 2 and 3 are the stops, in the order the objects went
    // inactive.
    ASSERT_EQ(Heard().size(), 4u);
    EXPECT_EQ(Heard()[2].kind, SoundEventKind::Stop);
    EXPECT_EQ(Heard()[2].source, "a");
    EXPECT_EQ(Heard()[3].source, "b");

    // Inactive, it plays nothing and says why.
    log.Clear();
    a.Play();
    a.PlayOneShot({"audio/click.wav", 0.1f});
    EXPECT_EQ(Heard().size(), 4u);
    // One line for each of the two refused calls.
    EXPECT_EQ(log.Lines().size(), 2u);

    AudioSource& c = MakeSource("c", {"audio/c.wav", 5.0f});
    c.Play();
    c.Object().Destroy();
    backend.RunFrame();
    EXPECT_EQ(Heard().back().kind, SoundEventKind::Stop);
    EXPECT_EQ(Heard().back().source, "c");
    // Only addresses are compared, so nothing is read through c after its object was destroyed.
    for (const AudioSource* s : E().audio().Sources()) EXPECT_NE(s, &c);
}

TEST_F(AudioTest, VolumeAndPanAreClamped) {
    AudioSource& s = MakeSource("s", {"audio/s.wav", 1.0f});
    // The same number is set as volume and as pan, which differ in range: volume runs from 0 to 1,
    // pan from -1 to 1. So -0.3 becomes volume 0 but stays as a pan.
    struct Case {
        float set;
        float volume;
        float pan;
    };
    // All cases share one source, so order matters: the NaN row expects 1 and 1, the values the
    // row before it leaves behind.
    const Case cases[] = {{0.3f, 0.3f, 0.3f},   {-0.3f, 0.0f, -0.3f}, {1.7f, 1.0f, 1.0f},
                          {-4.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f},   {kNaN, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        s.SetVolume(c.set);
        s.SetPanStereo(c.set);
        EXPECT_EQ(s.Volume(), c.volume);
        EXPECT_EQ(s.PanStereo(), c.pan);
    }
}

TEST_F(AudioTest, OneShotPlaysOverTheSourceWithoutChangingIt) {
    AudioSource& s = MakeSource("ball", {"audio/roll.wav", 2.0f}, true);
    s.SetVolume(0.8f);
    s.SetPanStereo(0.25f);
    s.Play();
    s.PlayOneShot({"audio/bounce.wav", 0.2f}, 0.5f);
    s.PlayOneShot({"audio/bounce.wav", 0.2f}, 3.0f);   // volume never above 1
    s.PlayOneShot({"audio/bounce.wav", 0.2f}, -1.0f);  // nor below 0
    s.PlayOneShot({"audio/bounce.wav", 0.2f}, kNaN);   // refused
    s.PlayOneShot({});                                 // no clip: silent
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(s.clip.name, "audio/roll.wav");
    // One Play and three one-shots. The NaN scale and the empty clip leave no event at all.
    ASSERT_EQ(Heard().size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(Heard()[i].kind, SoundEventKind::OneShot);
        EXPECT_EQ(Heard()[i].clip, "audio/bounce.wav");
        // A one-shot takes the pan of its source but not its loop flag.
        EXPECT_FLOAT_EQ(Heard()[i].pan, 0.25f);
        EXPECT_FALSE(Heard()[i].loop);
    }
    // The source's volume times the scale, clamped after multiplying: 0.8 * 0.5 = 0.4, 0.8 * 3 =
    // 2.4 becomes 1, and 0.8 * -1 becomes 0. Clamping the scale first would give 0.8 for the
    // second.
    EXPECT_FLOAT_EQ(Heard()[1].volume, 0.4f);
    EXPECT_FLOAT_EQ(Heard()[2].volume, 1.0f);
    EXPECT_FLOAT_EQ(Heard()[3].volume, 0.0f);
    EXPECT_EQ(backend.sounds().CountPlays("audio/bounce.wav"), 3u);
    // A one-shot does not end with the clock: the looping source plays on.
    backend.RunSeconds(1);
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(AudioTest, SourceWithoutAClipStaysSilent) {
    AudioSource& s = MakeSource("mute", {});
    s.Play();
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(Heard().empty());
}

TEST_F(AudioTest, ALongSessionKeepsTheLatestEventsAndCountsThemAll) {
    AudioSource& s = MakeSource("ball", {"audio/roll.wav", 2.0f}, true);
    // Well past the limit, and with 7 extra so that the total is no whole multiple of it and a
    // mistake in the order of the kept events would show.
    constexpr size_t kPlays = engine::SoundRecorder::kKeptEvents * 3 + 7;
    for (size_t i = 0; i < kPlays; ++i) {
        // The volume carries the play's index modulo 100, which lets the checks below tell which
        // events were kept.
        s.SetVolume(static_cast<float>(i % 100) / 100.0f);
        s.PlayOneShot({"audio/bounce.wav", 0.2f});
    }
    s.Play();
    const std::vector<SoundEvent> kept = Heard();
    ASSERT_EQ(kept.size(), engine::SoundRecorder::kKeptEvents);
    EXPECT_EQ(kept.back().kind, SoundEventKind::Play);
    // Oldest first: the one before the play is the last one-shot.
    EXPECT_FLOAT_EQ(kept[kept.size() - 2].volume, static_cast<float>((kPlays - 1) % 100) / 100.0f);
    // Of kPlays + 1 events the oldest kPlays + 1 - kept.size() are dropped, and that number is
    // also the index of the first one-shot kept. With a limit of K it is 2K + 8.
    EXPECT_FLOAT_EQ(kept.front().volume,
                    static_cast<float>((kPlays - kept.size() + 1) % 100) / 100.0f);
    // The totals also cover events that were dropped; Clear below resets the play counts along
    // with the list.
    EXPECT_EQ(backend.sounds().EventCount(), kPlays + 1);
    EXPECT_EQ(backend.sounds().CountPlays("audio/bounce.wav"), kPlays);
    EXPECT_EQ(backend.sounds().CountPlays("audio/roll.wav"), 1u);
    backend.sounds().Clear();
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(backend.sounds().CountPlays("audio/bounce.wav"), 0u);
}

// An output that counts what the engine asks of it between plays.
class WatchingOutput : public engine::NullAudioOutput {
public:
    void Update(const engine::Audio& audio) override {
        ++updates;
        // Overwritten, not summed: it holds the number of sources at the latest update.
        sources = audio.Sources().size();
    }
    void SetPaused(bool paused) override {
        // IsPaused is answered by the base class, so the base has to hear of the change too.
        NullAudioOutput::SetPaused(paused);
        ++pauses;
    }
    int updates = 0;
    int pauses = 0;
    size_t sources = 0;
};

TEST_F(AudioTest, TheOutputUpdatesOnceAFrameAndPausesWithTheFocus) {
    WatchingOutput output;
    E().audio().SetOutput(&output);
    MakeSource("music", {"audio/theme.ogg", 3.0f}, true);
    backend.RunFrames(3);
    EXPECT_EQ(output.updates, 3);
    // The source is listed although it was never played.
    EXPECT_EQ(output.sources, 1u);
    // Between frames, at once: a page being hidden may run no frame before it goes.
    E().SetFocus(false);
    EXPECT_TRUE(output.IsPaused());
    E().SetFocus(false);
    EXPECT_EQ(output.pauses, 1);  // only changes reach the output
    backend.RunFrame();
    EXPECT_EQ(output.updates, 4);  // still updated: the model keeps time while paused
    // An output attached while the game has no focus starts paused.
    WatchingOutput later;
    E().audio().SetOutput(&later);
    EXPECT_TRUE(later.IsPaused());
    E().SetFocus(true);
    EXPECT_FALSE(later.IsPaused());
    EXPECT_TRUE(output.IsPaused());  // detached: no longer told
    // SetOutput takes a plain pointer, so the recorder goes back in before the two local outputs
    // leave scope.
    E().audio().SetOutput(&backend.sounds());
    E().SetFocus(false);
    EXPECT_TRUE(backend.sounds().IsPaused());
}

TEST_F(EngineTest, ParticleEffectRunsInScaledTime) {
    auto& fx = E().CreateObject("sparks").AddComponent<engine::ParticleEffect>();
    fx.duration = 0.5f;
    EXPECT_FALSE(fx.IsPlaying());
    EXPECT_EQ(fx.PlaybackTime(), 0.0f);

    fx.Play();
    EXPECT_EQ(fx.PlaybackTime(), 0.0f);
    backend.RunFrames(6);
    EXPECT_NEAR(fx.PlaybackTime(), 0.1f, 1e-6f);
    E().time().SetTimeScale(0.5f);
    backend.RunFrames(6);
    // Six frames at half speed add 0.05 s to the 0.1 s already played; a new scale leaves the time
    // before it alone.
    EXPECT_NEAR(fx.PlaybackTime(), 0.15f, 1e-6f);
    E().time().SetTimeScale(0.0f);
    backend.RunFrames(60);  // paused: the effect is frozen
    EXPECT_NEAR(fx.PlaybackTime(), 0.15f, 1e-6f);
    EXPECT_TRUE(fx.IsPlaying());
    E().time().SetTimeScale(1.0f);
    // 0.15 + 0.3 = 0.45 s, just short of the 0.5 s duration; the 0.1 s after it crosses the end.
    backend.RunSeconds(0.3);
    EXPECT_TRUE(fx.IsPlaying());
    backend.RunSeconds(0.1);
    EXPECT_FALSE(fx.IsPlaying());  // its half second is over

    fx.Play();  // a replay restarts from 0
    EXPECT_EQ(fx.PlaybackTime(), 0.0f);
    EXPECT_TRUE(fx.IsPlaying());
    EXPECT_EQ(fx.PlayCount(), 2);
    // A frame runs first so that the playback time has left 0, and the 0 after Stop shows a real
    // reset.
    backend.RunFrame();
    fx.Stop();
    EXPECT_FALSE(fx.IsPlaying());
    EXPECT_EQ(fx.PlaybackTime(), 0.0f);
}

TEST_F(EngineTest, AnimatorKeepsBooleanParameters) {
    auto& anim = E().CreateObject("chest").AddComponent<engine::Animator>();
    anim.animation = "open";
    EXPECT_FALSE(anim.GetBool("Open"));  // never set
    anim.SetBool("Open", true);
    anim.SetBool("Shake", false);
    EXPECT_TRUE(anim.GetBool("Open"));
    EXPECT_FALSE(anim.GetBool("Shake"));
    EXPECT_FALSE(anim.GetBool("open"));  // names are exact
    anim.SetBool("Open", false);
    EXPECT_FALSE(anim.GetBool("Open"));
    // Only SetBool adds an entry: asking for "Open" too early or for "open" added none, and
    // setting "Open" to false kept the one it had.
    EXPECT_EQ(anim.Bools().size(), 2u);
}

}  // namespace
