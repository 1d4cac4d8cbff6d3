// Where the achievements screen's rows lie: under the page bar, two and a half lines each.
#include "platform/achievement_screen.h"

namespace engine {

Rect AchievementLayout::Row(size_t row) const {
    const float line = 48.0f * unit;
    const float height = 2.5f * line;
    const float pad = 6.0f * unit;
    const float top = LevelBar().y - 0.4f * line;
    const float y = top - height * static_cast<float>(row + 1);
    return {24.0f * unit, y + pad, w - 48.0f * unit, height - 2.0f * pad};
}

size_t AchievementLayout::RowsThatFit() const {
    size_t n = 0;
    while (Row(n).y >= 0.08f * h) ++n;
    return n;
}

}  // namespace engine
