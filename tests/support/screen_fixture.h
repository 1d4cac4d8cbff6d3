// Shared base of the scenario fixtures of the game's screens: the headless backend at 1/60 s
// with a captured log, objects found by name, a finger that taps controls, and what the game
// committed to the store and reported to the game services.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "backends/headless/headless.h"
#include "named_objects.h"
#include "platform/engine.h"
#include "platform/local_services.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenes/controls.h"

namespace screentest {

class ScreenTest : public ::testing::Test {
protected:
    engine::Engine& E() { return backend.engine(); }
    engine::PrefStore& Prefs() { return E().prefs(); }

    // By name, under the object named `root` when one is given and found (several panels name
    // a label "KeyText").
    engine::SceneObject& Named(const std::string& name, const std::string& root = {}) {
        engine::SceneObject* under = root.empty() ? nullptr : E().FindObject(root);
        return enginetest::Named(E(), name, under);
    }
    bool Active(const std::string& name) { return Named(name).ActiveInHierarchy(); }
    std::string Text(const std::string& name) {
        return Named(name).GetComponent<engine::UiText>()->text;
    }
    std::string Sprite(const std::string& name) {
        return Named(name).GetComponent<engine::UiImage>()->sprite;
    }

    // Frame by frame until `done` holds; false when `seconds` of frames ran out first.
    bool RunUntil(const std::function<bool()>& done, double seconds = 60.0) {
        return backend.RunUntil(done, seconds);
    }
    void Frames(int count) { backend.RunFrames(count); }
    // The whole frames that cover `seconds`, as the backend counts them.
    int FramesFor(double seconds) { return static_cast<int>(backend.FramesFor(seconds)); }

    // A finger down on a control's centre in one frame and up in the next; a failure (and
    // false) when no control with that name or bound operation is showing.
    bool TapControl(const std::string& nameOrOperation) {
        const engine::UiButton* button = ivorela::FindActiveControl(E(), nameOrOperation);
        const std::optional<engine::Vec2> centre =
            button ? ivorela::ControlCentre(*button) : std::nullopt;
        if (!centre) {
            ADD_FAILURE() << "no active control " << nameOrOperation;
            return false;
        }
        PressAndRelease(*centre);
        return true;
    }
    // The same on the centre of an object's rect, whatever it is bound to; a failure when it
    // is not showing.
    void TapObject(engine::SceneObject& o) {
        ASSERT_TRUE(o.ActiveInHierarchy()) << o.Name() << " is not on screen";
        const auto* rect = o.GetComponent<engine::UiRect>();
        PressAndRelease(rect->Canvas()->CanvasToScreen(rect->CanvasRect().Center()));
    }

    // The value last committed to the store's memory backend under `key`; INT_MIN when none.
    int Committed(const std::string& key) {
        auto* memory = dynamic_cast<engine::MemoryPrefBackend*>(&Prefs().Backend());
        if (!memory) return INT_MIN;
        const auto it = memory->Committed().find(key);
        return it == memory->Committed().end() ? INT_MIN : std::get<int32_t>(it->second);
    }
    // Achievement names that reached the services from report `from` on.
    std::vector<std::string> AchievementsSince(size_t from) {
        std::vector<std::string> names;
        const auto& reports = E().services().Local()->Reports();
        for (size_t i = from; i < reports.size(); ++i) {
            if (reports[i].kind == "achievement") names.push_back(reports[i].name);
        }
        return names;
    }

    // Declared before the backend: it sees the engine's last lines.
    engine::LogCapture log;
    engine::HeadlessBackend backend;

private:
    void PressAndRelease(engine::Vec2 at) {
        backend.Press(at);
        backend.RunFrame();
        backend.Release();
        backend.RunFrame();
    }
};

}  // namespace screentest
