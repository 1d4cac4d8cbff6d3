// Looking up controls and their centres.
#include "scenes/controls.h"

namespace ivorela {

// Walks the engine's objects once, testing name and operation together, so an earlier control
// matching by operation wins over a later one matching by name; null means no active match.
engine::UiButton* FindActiveControl(engine::Engine& engine, const std::string& name) {
    for (const auto& o : engine.Objects()) {
        if (!o->ActiveInHierarchy()) continue;
        auto* button = o->GetComponent<engine::UiButton>();
        if (button && (o->Name() == name || button->operation == name)) return button;
    }
    return nullptr;
}

std::optional<engine::Vec2> ControlCentre(const engine::UiButton& button) {
    const auto* rect = button.Object().GetComponent<engine::UiRect>();
    const engine::UiCanvas* canvas = rect ? rect->Canvas() : nullptr;
    // A control without a UiRect ends here too, since its canvas is then null.
    if (!canvas) return std::nullopt;
    return canvas->CanvasToScreen(rect->CanvasRect().Center());
}

}  // namespace ivorela
