// Building the look's decorations and bold labels.
#include "scenes/look_build.h"

namespace scenes {

engine::UiImage& MakeDecor(engine::SceneObject& parent, const std::string& name,
                           const std::string& sprite, const Place& at) {
    engine::UiImage& image = MakeImage(parent, name, sprite, at);
    image.raycastTarget = false;
    return image;
}

engine::UiText& MakeBoldLabel(engine::SceneObject& parent, const std::string& name,
                              const std::string& text, const Place& at, float fontSize,
                              engine::Color color) {
    engine::UiText& label = MakeLabel(parent, name, text, at, fontSize, color);
    Embolden(label);
    return label;
}

void Embolden(engine::UiText& label, engine::Color rim) {
    label.bold = true;
    label.outline = rim;
}

}  // namespace scenes
