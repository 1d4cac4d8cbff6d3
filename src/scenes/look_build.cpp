// Building the look's decorations and bold labels.
#include "scenes/look_build.h"

namespace scenes {

engine::UiImage& MakeDecor(engine::SceneObject& parent, const std::string& name,
                           const std::string& sprite, const Place& at) {
    return Passive(MakeImage(parent, name, sprite, at));
}

engine::UiText& MakeBoldLabel(engine::SceneObject& parent, const std::string& name,
                              const std::string& text, const Place& at, float fontSize,
                              engine::Color color) {
    engine::UiText& label = MakeLabel(parent, name, text, at, fontSize, color);
    Embolden(label);
    return label;
}

void Embolden(engine::UiText& label, engine::Color rim) {
    Bold(label).outline = rim;
}

}  // namespace scenes
