// Misuse of the engine is a defined no-op with exactly one log line, never a crash.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

#include "engine_fixture.h"

using engine::Engine;
using engine::SceneObject;
using enginetest::EngineTest;

namespace {

// Overrides no hooks, so the component adds no behaviour of its own to a case; it is there to own
// routines.
class Idle : public engine::Component {
public:
    // The co_return is what makes this a coroutine. It awaits nothing, so the case that stops a
    // finished routine runs no frame in between.
    engine::Routine Once() { co_return; }
};

struct Misuse {
    const char* what;
    std::function<void(Engine&, SceneObject&, Idle&)> act;
};

class MisuseTest : public EngineTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(MisuseTest, IsANoOpWithOneLogLine) {
    SceneObject* target = nullptr;
    Idle* idle = nullptr;
    LoadScene([&](Engine& e) {
        target = &e.CreateObject("target");
        idle = &target->AddComponent<Idle>();
        e.CreateObject("bystander");
    });
    // Drops whatever loading the scene logged, so the count below belongs to the act alone.
    log.Clear();
    GetParam().act(E(), *target, *idle);
    EXPECT_EQ(log.Lines().size(), 1u) << GetParam().what;
    // Destruction waits for the end of a frame, so damage may only show later. The bystander is
    // looked up because some acts destroy the target.
    backend.RunFrames(3);
    EXPECT_NE(E().FindObject("bystander"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, MisuseTest,
    ::testing::Values(
        Misuse{"destroy twice in one frame",
               [](Engine& e, SceneObject& o, Idle&) {
                   // The first call is legitimate and must log nothing; the object lives until the
                   // frame ends, so the second still gets a valid pointer.
                   e.Destroy(&o);
                   e.Destroy(&o);
               }},
        Misuse{"destroy an object that is gone",
               [](Engine& e, SceneObject& o, Idle&) {
                   // Taken before the frame below frees the object, after which o must not be
                   // touched.
                   const engine::ObjectHandle handle = o.Handle();
                   e.Destroy(&o);
                   e.Frame(1.0f / 60.0f);
                   e.Destroy(handle);
               }},
        Misuse{"stop a finished routine",
               [](Engine&, SceneObject&, Idle& idle) {
                   engine::RoutineHandle h = idle.StartRoutine(idle.Once());
                   idle.StopRoutine(h);
               }},
        Misuse{"stop a routine that was never started",
               [](Engine&, SceneObject&, Idle& idle) { idle.StopRoutine({}); }},
        Misuse{"start a routine on an inactive object",
               [](Engine&, SceneObject& o, Idle& idle) {
                   o.SetActive(false);
                   idle.StartRoutine(idle.Once());
               }},
        Misuse{"tween an object being destroyed",
               [](Engine& e, SceneObject& o, Idle&) {
                   o.Destroy();
                   // OnComplete is chained onto the refused tween, so MoveX must still return
                   // something usable here, and the callback must not fire.
                   e.tweens().MoveX(o, 1.0f, 1.0f).OnComplete([] { FAIL(); });
               }},
        Misuse{"cast a ray with no direction",
               [](Engine& e, SceneObject&, Idle&) {
                   EXPECT_FALSE(e.physics().Raycast({0, 0, 0}, {0, 0, 0}).has_value());
               }},
        Misuse{"cast a ray with a NaN direction",
               [](Engine& e, SceneObject&, Idle&) {
                   EXPECT_FALSE(e.physics().Raycast({0, 0, 0}, {NAN, 0, -1}).has_value());
               }},
        Misuse{"load an unknown scene index",
               [](Engine& e, SceneObject&, Idle&) {
                   e.LoadSceneAsync(99);
                   EXPECT_EQ(e.PendingSceneIndex(), -1);
               }},
        Misuse{"ask for a child that does not exist",
               [](Engine&, SceneObject& o, Idle&) { EXPECT_EQ(o.Child(0), nullptr); }}),
    [](const ::testing::TestParamInfo<Misuse>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, and they must be
        // unique: "stop a finished routine" becomes "stop_a_finished_routine".
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast matters because isalnum is undefined for negative char values other than
            // EOF.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

}  // namespace
