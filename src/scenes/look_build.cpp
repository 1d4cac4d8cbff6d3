// A label made bold with a rim of its own colour.
#include "scenes/look_build.h"

namespace scenes {

void Embolden(engine::UiText& label, engine::Color rim) { Bold(label).outline = rim; }

}  // namespace scenes
