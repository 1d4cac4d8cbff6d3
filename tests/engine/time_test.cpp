// Frame time: the cap, the time scale, and the settings a level sets at start.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/time.h"

namespace {

// Times are in seconds. The expected value is the real time held between zero and the cap, then
// multiplied by the scale: 0.5 capped to 1/12 at half scale gives 1/24.
struct FrameTimeCase {
    float real;
    float cap;
    float scale;
    float expected;
};

TEST(Time, ScaledFrameTimeIsTheCappedRealTimeTimesTheScale) {
    const FrameTimeCase cases[] = {
        {1.0f / 60.0f, 1.0f / 12.0f, 1.0f, 1.0f / 60.0f},
        {0.5f, 1.0f / 12.0f, 1.0f, 1.0f / 12.0f},  // a long frame advances by the cap only
        {0.5f, 1.0f / 12.0f, 0.5f, 1.0f / 24.0f},
        {1.0f / 60.0f, 1.0f / 12.0f, 0.0f, 0.0f},  // paused
        {-1.0f, 1.0f / 12.0f, 1.0f, 0.0f},         // a clock that ran backwards
    };
    for (const FrameTimeCase& c : cases) {
        // A new clock for each case keeps settings and totals from leaking into the next. Cap and
        // scale are set before BeginFrame, which is where the frame's delta is worked out.
        engine::Time t;
        t.SetMaximumDeltaTime(c.cap);
        t.SetTimeScale(c.scale);
        t.BeginFrame(c.real);
        EXPECT_FLOAT_EQ(t.DeltaTime(), c.expected) << c.real << " x " << c.scale;
    }
}

TEST(Time, KeepsTotalsAndSettings) {
    engine::Time t;
    t.SetFixedDeltaTime(0.016666668f);
    t.SetMaximumDeltaTime(0.083333336f);
    t.SetTargetFrameRate(60);
    EXPECT_EQ(t.FixedDeltaTime(), 0.016666668f);
    EXPECT_EQ(t.MaximumDeltaTime(), 0.083333336f);
    EXPECT_EQ(t.TargetFrameRate(), 60);
    t.BeginFrame(0.25f);
    t.SetTimeScale(0.0f);
    t.BeginFrame(0.25f);
    EXPECT_EQ(t.FrameCount(), 2u);
    EXPECT_DOUBLE_EQ(t.RealTime(), 0.5);
    // The first frame adds the cap instead of 0.25, the second adds nothing at scale zero. Real
    // time and the unscaled delta ignore both cap and scale.
    EXPECT_DOUBLE_EQ(t.ScaledTime(), 0.083333336f);
    EXPECT_EQ(t.UnscaledDeltaTime(), 0.25f);
}

// A refused value leaves the default in place. NaN needs its own care, since a plain "less than
// zero" test is false for it and would let it through.
TEST(Time, RefusesNonsenseSettingsWithALogLine) {
    engine::LogCapture log;
    engine::Time t;
    t.SetTimeScale(-1.0f);
    t.SetTimeScale(NAN);
    t.SetFixedDeltaTime(0.0f);
    t.SetMaximumDeltaTime(-0.1f);
    EXPECT_EQ(t.TimeScale(), 1.0f);
    EXPECT_EQ(t.FixedDeltaTime(), 0.02f);
    EXPECT_GT(t.MaximumDeltaTime(), 0.0f);
    EXPECT_EQ(log.Lines().size(), 4u);
}

// Records the delta before it sets the scale to zero, so each entry is what the frame began with.
class ScaleSetter : public engine::Component {
public:
    void OnFrame() override {
        seen.push_back(GetEngine().time().DeltaTime());
        GetEngine().time().SetTimeScale(0.0f);
    }
    std::vector<float> seen;
};

using enginetest::EngineTest;

TEST_F(EngineTest, TimeScaleSetDuringAFrameCountsFromTheNextFrame) {
    ScaleSetter* setter = nullptr;
    LoadScene(
        [&](engine::Engine& e) { setter = &e.CreateObject("s").AddComponent<ScaleSetter>(); });
    backend.RunFrame();
    // LoadScene already runs one frame, which makes two with the RunFrame above. The assert stops
    // the test before the indexing below if an entry is absent.
    ASSERT_EQ(setter->seen.size(), 2u);
    EXPECT_FLOAT_EQ(setter->seen[0], 1.0f / 60.0f);
    EXPECT_EQ(setter->seen[1], 0.0f);
}

}  // namespace
