// Where the board screen's parts lie: a title, the level's name between two arrows, the period's
// two tabs, then rows of one reference line (48 pixels) each, down to a strip left for the note.
#include "platform/board_screen.h"

namespace engine {
namespace {

// Places the screen's parts from the top down in coordinates whose y grows upward, each part
// measured from the one above it, so moving the title shifts the bar, tabs and rows too. Hit
// testing asks the same layout methods for its rectangles. Sizes are reference pixels scaled by
// the screen's width.
constexpr float kLine = 48.0f;  // reference pixels

}  // namespace

BoardLayout::BoardLayout(const Screen& screen)
    : w(static_cast<float>(screen.width)),
      h(static_cast<float>(screen.height)),
      unit(static_cast<float>(screen.width) / kReferenceWidth) {}

Rect BoardLayout::Title() const {
    const float line = kLine * unit;
    return {0.0f, h - 0.12f * w - line, w, line};
}

Rect BoardLayout::LevelBar() const {
    const float line = kLine * unit;
    const Rect title = Title();
    return {24.0f * unit, title.y - 1.4f * line, w - 48.0f * unit, 1.2f * line};
}

Rect BoardLayout::Arrow(int step) const {
    const Rect bar = LevelBar();
    const float size = bar.height;
    return {step < 0 ? bar.x : bar.x + bar.width - size, bar.y, size, size};
}

Rect BoardLayout::Tab(bool week) const {
    const Rect bar = LevelBar();
    const float line = kLine * unit;
    const float half = bar.width * 0.5f;
    return {bar.x + (week ? half : 0.0f), bar.y - 1.2f * line, half, line};
}

// Slots are a full line apart, but the rectangle is inset by 4 reference pixels above and below,
// leaving 40 of 48 and a gap of 8 between neighbours.
Rect BoardLayout::Row(size_t row) const {
    const float line = kLine * unit;
    const float pad = 4.0f * unit;
    const float top = Tab(false).y - 0.3f * line;
    const float y = top - line * static_cast<float>(row + 1);
    return {24.0f * unit, y + pad, w - 48.0f * unit, line - 2.0f * pad};
}

Rect BoardLayout::WatchOf(size_t row) const {
    const Rect r = Row(row);
    const float width = 132.0f * unit;
    return {r.x + r.width - width - 6.0f * unit, r.y + 4.0f * unit, width, r.height - 8.0f * unit};
}

// Counts slots whose bottom edge stays above the lowest 8% of the screen's height; 0 when not even
// the first does.
size_t BoardLayout::RowsThatFit() const {
    size_t n = 0;
    while (Row(n).y >= 0.08f * h) ++n;
    return n;
}

// With aroundFrom 10, row 9 is drawn in slot 9 and row 10 in slot 11, so slot 10 stays blank.
size_t DrawnRow(const BoardScreenView& view, size_t row) {
    return row < view.aroundFrom ? row : row + 1;
}

BoardControl BoardControlAt(const BoardScreenView& view, const BoardLayout& layout, Vec2 at,
                            size_t& row) {
    if (layout.Arrow(-1).Contains(at)) return BoardControl::PreviousLevel;
    if (layout.Arrow(+1).Contains(at)) return BoardControl::NextLevel;
    if (layout.Tab(false).Contains(at)) return BoardControl::AllTime;
    if (layout.Tab(true).Contains(at)) return BoardControl::ThisWeek;
    const size_t fit = layout.RowsThatFit();
    for (size_t i = 0; i < view.rows.size(); ++i) {
        const size_t drawn = DrawnRow(view, i);
        // Slots rise with the index, so no later row can fit either.
        if (drawn >= fit) break;
        if (view.rows[i].watchable && layout.WatchOf(drawn).Contains(at)) {
            // The index into view.rows, not the drawn slot; row is left untouched for other
            // controls.
            row = i;
            return BoardControl::Watch;
        }
    }
    return BoardControl::None;
}

}  // namespace engine
