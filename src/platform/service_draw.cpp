// The local services' screens as the draw list's top layer. Their geometry follows
// LocalServices::InCloseControl and AlertButtonAt, so what a player taps is where it is drawn.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw_build.h"
#include "platform/engine.h"
#include "platform/local_services.h"
#include "platform/type_scale.h"

namespace engine {
namespace {

// Turns the current state of the local services into shapes and text, rebuilt from nothing on each
// call. BuildServiceDraw opens the layer, works out a Layout from the screen size, and draws at
// most one full screen: an advertisement, a board, an achievement page or a plain record list. An
// alert and then the toasts go over it. The helpers share no state beyond the Layout and the
// DrawList they are handed, and they rely on call order: what is added later covers what came
// before, so shadows and backgrounds come first. Rectangles start at their lower left corner and y
// grows upwards.
constexpr Color kPanel{0.08f, 0.09f, 0.16f, 1.0f};
constexpr Color kPanelTop{0.20f, 0.22f, 0.38f, 1.0f};
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.6f};
// An alert in the game's own look: its windows' deep violet with a light rim, a gold title.
constexpr Color kBox{0.12f, 0.11f, 0.29f, 1.0f};
constexpr Color kBoxTop{0.24f, 0.24f, 0.52f, 1.0f};
constexpr Color kBoxRim{0.45f, 0.43f, 0.88f, 1.0f};
constexpr Color kGold{1.0f, 0.9f, 0.55f, 1.0f};
constexpr Color kAlertText{0.9f, 0.9f, 1.0f, 1.0f};
constexpr Color kShadow{0.0f, 0.0f, 0.0f, 0.35f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kMuted{0.35f, 0.37f, 0.45f, 1.0f};
constexpr Color kTabText{0.72f, 0.75f, 0.88f, 1.0f};  // a period tab not chosen
constexpr Color kRim{0.0f, 0.0f, 0.0f, 0.5f};
constexpr TextStyle kBold{true, {0.0f, 0.0f, 0.0f, 0.0f}};
constexpr TextStyle kBoldRimmed{true, kRim};

// The unit follows the width alone, so lengths in units keep their proportion to the screen's
// width, while those given as a share of h move with the screen's shape. Code that mixes the two
// has to hold on both tall and squat screens.
struct Layout {
    float w, h, unit;  // screen size and pixels per reference unit
};

// A raised button: a darker lip under a face that lightens towards its top.
void Button(const Layout& s, Rect r, Color face, DrawList& list) {
    // Half the height is the largest radius that still makes sense, so a low button becomes a pill
    // and a taller one keeps corners of 18 units.
    const float radius = std::min(r.height * 0.5f, 18.0f * s.unit);
    const float lip = 4.0f * s.unit;
    list.Rounded(r, radius, {face.r * 0.6f, face.g * 0.6f, face.b * 0.6f, face.a});
    // The face starts one lip above the rectangle's foot and ends at the same top, which leaves 4
    // units of the darker shape showing below. The lighter top colour is capped at 1 for each
    // channel: a red of 0.95 would otherwise give 0.95 * 1.2 + 0.08 = 1.22.
    list.Rounded({r.x, r.y + lip, r.width, r.height - lip}, radius, face,
                 {std::min(1.0f, face.r * 1.2f + 0.08f), std::min(1.0f, face.g * 1.2f + 0.08f),
                  std::min(1.0f, face.b * 1.2f + 0.08f), face.a});
}

// A card with a soft shadow below it.
void Card(const Layout& s, Rect r, float radius, Color bottom, Color top, DrawList& list) {
    const float drop = 6.0f * s.unit;
    // The shadow reaches half a drop out on each side and a whole drop below. Its height grows by
    // the same drop that lowers it, so its top edge stays level with the card's and nothing shows
    // above.
    list.Rounded({r.x - drop * 0.5f, r.y - drop, r.width + drop, r.height + drop}, radius + drop,
                 kShadow);
    list.Rounded(r, radius, bottom, top);
}

// A round red control with a white cross in the top-right corner, where a tap closes.
void CloseControl(const Layout& s, DrawList& list) {
    // The square is measured from the width in both directions, so it keeps its shape at any
    // screen height. It has to change together with LocalServices::InCloseControl, and
    // RecordScreen leaves the same 0.12 of the width free above its title.
    const float size = 0.12f * s.w;
    const Rect area{s.w - size, s.h - size, size, size};
    const Vec2 centre = area.Center();
    const float radius = size * 0.34f;
    // Three discs from back to front: the shadow 3 units lower, a dark red edge, and a lighter
    // face at 84% of the radius that leaves the edge visible as a ring.
    list.Disc({centre.x, centre.y - 3.0f * s.unit}, radius, kShadow);
    list.Disc(centre, radius, {0.82f, 0.18f, 0.22f, 1.0f});
    list.Disc(centre, radius * 0.84f, {0.95f, 0.30f, 0.32f, 1.0f});
    list.Text("X", size * 0.40f, area, TextAlign::Center, kWhite, kBold);
}

void Advertisement(const ShownAd& ad, const Layout& s, const TextMetrics& metrics, DrawList& list) {
    list.Rectangle({0, 0, s.w, s.h}, kPanel, kPanelTop);
    const float line = 60.0f * s.unit;
    // The card spans from 2.6 lines below 0.55 of the height to 1.4 lines above it. The three text
    // rows fill the part from -2 to +1 lines, leaving 0.6 of a line free under the countdown and
    // 0.4 over the title.
    const Rect card{0.08f * s.w, s.h * 0.55f - 2.6f * line, 0.84f * s.w, 4.0f * line};
    Card(s, card, 28.0f * s.unit, {0.16f, 0.18f, 0.32f, 1.0f}, {0.26f, 0.28f, 0.48f, 1.0f}, list);
    list.Text("Test advertisement", type::kTitle * s.unit, {0, s.h * 0.55f, s.w, line},
              TextAlign::Center, kWhite, kBoldRimmed);
    list.Text(ad.network, type::kBody * s.unit, {0, s.h * 0.55f - line, s.w, line},
              TextAlign::Center, {0.78f, 0.85f, 1.0f, 1.0f});
    // Rounded up, so the count reaches 0 only when the full length has passed: with a length of 5
    // and 0.2 elapsed, 4.8 shows as 5. The max keeps an advertisement that has run over from
    // showing a negative number.
    const int left = static_cast<int>(std::ceil(std::max(0.0, ad.length - ad.elapsed)));
    const std::string countdown = std::to_string(left) + " s left";
    const float size = type::kLabel * s.unit;
    // Measured in bold because the countdown is drawn in bold; the pill then has one font size of
    // room at each end of the text.
    const float pillWidth = metrics.LineWidth(countdown, size, true) + 2.0f * size;
    const Rect pill{(s.w - pillWidth) * 0.5f, s.h * 0.55f - 2.0f * line + 0.1f * line, pillWidth,
                    0.8f * line};
    list.Rounded(pill, pill.height * 0.5f, {0.0f, 0.0f, 0.0f, 0.35f});
    // The part of the advertisement still to run, as a bar along the pill's foot.
    const float run = ad.length > 0.0 ? std::clamp(ad.elapsed / ad.length, 0.0, 1.0) : 1.0;
    // Half the pill's height is the radius of its round ends, so the bar stays on the straight
    // part of the foot. It shrinks towards the left: a length of 5 with 2 elapsed gives a run of
    // 0.4 and a bar 60% of the full width. A length of 0 counts as fully run, which avoids the
    // division and leaves no bar.
    const float inset = pill.height * 0.5f;
    list.Rectangle({pill.x + inset, pill.y + 2.0f * s.unit,
                    (pill.width - 2.0f * inset) * static_cast<float>(1.0 - run), 3.0f * s.unit},
                   {1.0f, 0.8f, 0.25f, 1.0f});
    list.Text(countdown, size, {0, s.h * 0.55f - 2 * line, s.w, line}, TextAlign::Center, kWhite,
              kBold);
    CloseControl(s, list);
}

void AlertBox(const Alert& alert, const Layout& s, const TextMetrics& metrics, DrawList& list) {
    list.Rectangle({0, 0, s.w, s.h}, kDim);
    // A long message breaks between words within the alert's margins; the box grows upwards by
    // the lines beyond the three it has room for, so the buttons stay where a tap answers.
    const float inset = 24.0f * s.unit;
    const float textSize = type::kLabel * s.unit;
    // This is the width of the box below, 0.8 of the screen plus two margins of 14 units, less an
    // inset on each side. It is worked out before the box because the box's height depends on how
    // many lines the text takes, so a change to the margin has to be made here too.
    const float textWidth = 0.8f * s.w + 28.0f * s.unit - 2.0f * inset;
    std::vector<std::string_view> lines;
    // Each stretch between line breaks is wrapped on its own, with the size, weight and width the
    // message is drawn with, so the count matches the drawing. The last stretch has no break after
    // it and ends the loop; an empty message still goes round once.
    for (size_t start = 0;;) {
        const size_t end = alert.message.find('\n', start);
        metrics.Wrap(std::string_view(alert.message)
                         .substr(start, end == std::string::npos ? std::string::npos : end - start),
                     textSize, false, textWidth, lines);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Five lines give room for two more, and three or fewer give none. The count becomes a float
    // before 3 is taken away, since an unsigned subtraction would wrap round for a short message.
    const float extra =
        std::max(0.0f, static_cast<float>(lines.size()) - 3.0f) * metrics.LineHeight(textSize);
    // The buttons' strip (where a tap answers) is the box's foot: the box reaches a little
    // around it so the buttons sit inside.
    const float margin = 14.0f * s.unit;
    // The foot lies one margin below 0.40 of the height and the top at 0.62 of the height plus the
    // extra, the same value that top holds below. The extra is added to the height alone, so the
    // foot never moves.
    const Rect box{0.1f * s.w - margin, 0.40f * s.h - margin, 0.8f * s.w + 2 * margin,
                   0.22f * s.h + margin + extra};
    const float rim = 4.0f * s.unit;
    // The rim is a larger card laid under the box: 4 units wider on each side with a radius larger
    // by the same 4, so both curves share a centre and the rim is equally thick round the corners.
    Card(s, {box.x - rim, box.y - rim, box.width + 2 * rim, box.height + 2 * rim},
         26.0f * s.unit + rim, kBoxRim, kBoxRim, list);
    list.Rounded(box, 26.0f * s.unit, kBox, kBoxTop);
    const float top = 0.40f * s.h + 0.22f * s.h + extra;
    // The title's row ends 0.01 of the height below the box's top and begins 0.06 below it. That
    // is exactly where the message area ends, since 0.46 + 0.10 of the height plus the extra
    // equals top less 0.06, so the two meet without overlapping.
    list.Text(alert.title, type::kBody * s.unit, {box.x, top - 0.06f * s.h, box.width, 0.05f * s.h},
              TextAlign::Center, kGold, kBoldRimmed);
    list.Text(alert.message, textSize,
              {box.x + inset, 0.40f * s.h + 0.06f * s.h, textWidth, 0.10f * s.h + extra},
              TextAlign::Center, kAlertText, TextStyle{false, kRim, true});
    const float gap = 8.0f * s.unit;
    const Color faces[2] = {{0.22f, 0.62f, 0.35f, 1.0f}, {0.26f, 0.46f, 0.88f, 1.0f}};
    for (int i = 0; i < 2; ++i) {
        // The strip from 0.1 to 0.9 of the width is split at the middle, and each half is drawn 8
        // units smaller on every side. The two faces therefore stand 16 units apart. The strip
        // itself has to agree with AlertButtonAt.
        const Rect button{(i == 0 ? 0.1f : 0.5f) * s.w + gap, 0.40f * s.h + gap,
                          0.4f * s.w - 2 * gap, 0.06f * s.h - 2 * gap};
        Button(s, button, faces[i], list);
        // The label is raised by 2 units, half of the button's 4 unit lip, so it sits in the
        // middle of the face and not of the whole shape. Other button labels here do the same.
        list.Text(alert.buttons[i], type::kLabel * s.unit,
                  {button.x, button.y + 2.0f * s.unit, button.width, button.height},
                  TextAlign::Center, kWhite, kBoldRimmed);
    }
}

std::string RecordLine(const LocalServices& services, bool leaderboards,
                       const GameServiceEntry& entry) {
    if (!leaderboards) return (services.IsUnlocked(entry.name) ? "[x] " : "[  ] ") + entry.name;
    const auto best = services.BestScore(entry.name);
    // A dash stands for no score at all; a stored score of 0 is printed as 0.
    return entry.name + ":  " + (best ? std::to_string(*best) : std::string("-"));
}

void RecordScreen(const LocalServices& services, const Settings& settings, const Layout& s,
                  DrawList& list) {
    const bool boards = services.OpenScreen() == ServiceScreen::Leaderboards;
    list.Rectangle({0, 0, s.w, s.h}, kPanel, kPanelTop);
    const float line = 48.0f * s.unit;
    float y = s.h - 0.12f * s.w - line;
    list.Text(boards ? "Leaderboards" : "Achievements", type::kHeading * s.unit, {0, y, s.w, line},
              TextAlign::Center, kWhite, kBoldRimmed);
    const auto& entries = boards ? settings.leaderboards : settings.achievements;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Rect row = services.RecordRow(i);
        // The first row whose foot falls below the screen ends the list, so this counts on
        // RecordRow placing later entries lower.
        if (row.y < 0.0f) break;
        list.Rounded(row, 12.0f * s.unit, {1.0f, 1.0f, 1.0f, 0.08f});
        list.Text(RecordLine(services, boards, entries[i]), type::kLabel * s.unit,
                  {40.0f * s.unit, row.y, s.w - 80.0f * s.unit, row.height}, TextAlign::Left,
                  kWhite);
        // Achievements never get a Watch button here, and a leaderboard gets one only when it is
        // watchable. The index passed to WatchControl is the entry's place in the settings list,
        // the same one RecordRow takes.
        if (!boards || !services.Watchable(entries[i].name)) continue;
        const Rect watch = services.WatchControl(i);
        Button(s, watch, {0.26f, 0.46f, 0.88f, 1.0f}, list);
        list.Text("Watch", type::kSmall * s.unit,
                  {watch.x, watch.y + 2.0f * s.unit, watch.width, watch.height}, TextAlign::Center,
                  kWhite, kBoldRimmed);
    }
    CloseControl(s, list);
}

// A small round button with a glyph: the board screen's arrows.
void RoundButton(const Layout& s, Rect r, const std::string& glyph, DrawList& list) {
    Button(s, r, {0.26f, 0.46f, 0.88f, 1.0f}, list);
    list.Text(glyph, r.height * 0.55f, {r.x, r.y + 2.0f * s.unit, r.width, r.height},
              TextAlign::Center, kWhite, kBoldRimmed);
}

void BoardHeader(const BoardScreenView& view, const BoardLayout& at, const Layout& s,
                 DrawList& list) {
    list.Text("Leaderboards", type::kHeading * s.unit, at.Title(), TextAlign::Center, kWhite,
              kBoldRimmed);
    const Rect bar = at.LevelBar();
    list.Rounded(bar, bar.height * 0.5f, {1.0f, 1.0f, 1.0f, 0.10f});
    const std::string name = "Level " + std::to_string(view.level) + ": " + view.title;
    list.Text(name, type::kLabel * s.unit, bar, TextAlign::Center, kWhite, kBold);
    RoundButton(s, at.Arrow(-1), "<", list);
    RoundButton(s, at.Arrow(+1), ">", list);
    // All time comes first, then the week. Both tabs are drawn in the same inner rectangle, 4
    // units in from the tab's edge, so choosing one changes its look but not its size.
    for (const bool week : {false, true}) {
        const Rect tab = at.Tab(week);
        const Rect inner{tab.x + 4.0f * s.unit, tab.y + 4.0f * s.unit, tab.width - 8.0f * s.unit,
                         tab.height - 8.0f * s.unit};
        if (week == view.week) {
            Button(s, inner, {0.95f, 0.70f, 0.20f, 1.0f}, list);
        } else {
            list.Rounded(inner, 16.0f * s.unit, {1.0f, 1.0f, 1.0f, 0.08f});
        }
        list.Text(week ? "This week" : "All time", type::kLabel * s.unit, inner, TextAlign::Center,
                  week == view.week ? kWhite : kTabText, kBold);
    }
}

void BoardRow(const BoardRowView& row, Rect r, Rect watch, const Layout& s, DrawList& list) {
    list.Rounded(r, 12.0f * s.unit,
                 row.mine ? Color{1.0f, 0.80f, 0.30f, 0.30f} : Color{1.0f, 1.0f, 1.0f, 0.08f});
    const float size = type::kLabel * s.unit;
    const Color text = row.mine ? Color{1.0f, 0.92f, 0.62f, 1.0f} : kWhite;
    // A rank of 0 or less means no place to show and becomes a dash.
    const std::string rank = row.rank > 0 ? std::to_string(row.rank) : "-";
    list.Text(rank, size, {r.x + 10.0f * s.unit, r.y, 70.0f * s.unit, r.height}, TextAlign::Right,
              text, kBold);
    list.Text(row.name, size, {r.x + 100.0f * s.unit, r.y, r.width * 0.5f, r.height},
              TextAlign::Left, text, row.mine ? kBold : TextStyle{});
    // The score is aligned to this edge: 12 units left of the Watch button when there is one, else
    // 16 units inside the row. Its area begins at the row's middle, so a row 1000 units wide
    // without a button gives it the part from 500 to 984.
    const float right = row.watchable ? watch.x - 12.0f * s.unit : r.x + r.width - 16.0f * s.unit;
    list.Text(std::to_string(row.score), size,
              {r.x + r.width * 0.5f, r.y, right - r.x - r.width * 0.5f, r.height}, TextAlign::Right,
              text, kBold);
    if (!row.watchable) return;
    Button(s, watch, {0.26f, 0.46f, 0.88f, 1.0f}, list);
    list.Text("Watch", type::kSmall * s.unit,
              {watch.x, watch.y + 2.0f * s.unit, watch.width, watch.height}, TextAlign::Center,
              kWhite, kBoldRimmed);
}

// Everyone's board of a level: its name between arrows, the period's tabs, the top rows and the
// rows around the player after a gap, and a plain note at the foot.
void BoardScreenDraw(const BoardScreenView& view, const Layout& s, DrawList& list) {
    list.Rectangle({0, 0, s.w, s.h}, kPanel, kPanelTop);
    const BoardLayout at(Screen{static_cast<int>(s.w), static_cast<int>(s.h)});
    BoardHeader(view, at, s, list);
    const size_t fit = at.RowsThatFit();
    for (size_t i = 0; i < view.rows.size(); ++i) {
        // The place on screen can differ from the index in the rows, because of the gap before the
        // rows around the player. Both rectangles must therefore come from the drawn place, and
        // the limit is checked against it too.
        const size_t drawn = DrawnRow(view, i);
        if (drawn >= fit) break;
        BoardRow(view.rows[i], at.Row(drawn), at.WatchOf(drawn), s, list);
    }
    // A value at or past the end of the rows means there is no gap. Otherwise the dots take the
    // place numbered aroundFrom: with 10, rows 0 to 9 stand above it, and DrawnRow has to move row
    // 10 and later ones past it or they would overlap.
    if (view.aroundFrom < view.rows.size() && view.aroundFrom < fit) {
        list.Text(". . .", type::kLabel * s.unit, at.Row(view.aroundFrom), TextAlign::Center,
                  kMuted, kBold);
    }
    // Alone, the note stands where the rows would be; under rows, at the foot.
    const Rect foot{24.0f * s.unit, 0.02f * s.h, s.w - 48.0f * s.unit, 0.05f * s.h};
    const Rect middle{24.0f * s.unit, 0.50f * s.h, s.w - 48.0f * s.unit, 0.06f * s.h};
    list.Text(view.note, type::kLabel * s.unit, view.rows.empty() ? middle : foot,
              TextAlign::Center, {0.78f, 0.85f, 1.0f, 1.0f});
    CloseControl(s, list);
}

// An achievement: a badge, its title, what earns it and its name underneath on the left; how
// many have it and when it was unlocked, or how far along its steps, on the right.
void AchievementRow(const AchievementRowView& row, Rect r, const Layout& s, DrawList& list) {
    list.Rounded(r, 14.0f * s.unit,
                 row.unlocked ? Color{1.0f, 0.80f, 0.30f, 0.22f} : Color{1.0f, 1.0f, 1.0f, 0.08f});
    // Three equal text lines fill the row: the title on top, the description in the middle and the
    // identifier at the foot. The right column uses the same lines for the share, the state and
    // the progress.
    const float line = r.height / 3.0f;
    const Vec2 badge{r.x + 44.0f * s.unit, r.y + r.height * 0.5f};
    const float radius = 26.0f * s.unit;
    // The badge spans 18 to 70 units from the row's left edge, so the text at 86 units clears it.
    // The smaller second disc leaves a ring of the first one visible.
    list.Disc(badge, radius, row.unlocked ? Color{0.95f, 0.70f, 0.20f, 1.0f} : kMuted);
    list.Disc(badge, radius * 0.8f,
              row.unlocked ? Color{1.0f, 0.84f, 0.36f, 1.0f} : Color{0.14f, 0.15f, 0.24f, 1.0f});
    list.Text(row.unlocked ? "+" : "?", radius,
              {badge.x - radius, badge.y - radius, 2 * radius, 2 * radius}, TextAlign::Center,
              row.unlocked ? kWhite : kTabText, kBoldRimmed);
    const float left = r.x + 86.0f * s.unit;
    const float width = r.width * 0.58f;
    list.Text(row.title, type::kLabel * s.unit, {left, r.y + 2 * line, width, line},
              TextAlign::Left, kWhite, kBold);
    list.Text(row.line, type::kSmall * s.unit, {left, r.y + line, width, line}, TextAlign::Left,
              {0.86f, 0.88f, 0.96f, 1.0f});
    list.Text(row.identifier, type::kFine * s.unit, {left, r.y, width, line}, TextAlign::Left,
              kTabText);
    const Rect right{r.x + r.width * 0.62f, r.y, r.width * 0.36f, r.height};
    // A negative share means none is known and the line stays empty, while 0 is shown as 0%.
    // Adding 0.5 before the cast rounds to the nearest whole: 0.126 gives 13.1 and so 13.
    if (row.share >= 0.0) {
        const int percent = static_cast<int>(row.share * 100.0 + 0.5);
        list.Text(std::to_string(percent) + "% of players", type::kSmall * s.unit,
                  {right.x, r.y + 2 * line, right.width, line}, TextAlign::Right, kTabText);
    }
    std::string state = row.unlocked ? "Unlocked" : "Not yet";
    if (row.unlocked && !row.when.empty()) state += " " + row.when;
    list.Text(state, type::kSmall * s.unit, {right.x, r.y + line, right.width, line},
              TextAlign::Right, row.unlocked ? Color{1.0f, 0.9f, 0.6f, 1.0f} : kTabText, kBold);
    // An achievement without steps ends here. The check also keeps the target from being 0 in the
    // division below, so anything meant for every row has to be drawn before it.
    if (row.target <= 0) return;
    const float bar = right.width * 0.55f;
    // The track takes the right 55% of the column and lies in the middle of the bottom line, with
    // 0.35 of the line free above and below. Progress of 3 out of 5 fills 0.6 of it; with no
    // progress the fill is left out, and the count goes to the left of the track.
    const Rect track{right.x + right.width - bar, r.y + line * 0.35f, bar, line * 0.3f};
    list.Rounded(track, track.height * 0.5f, {0.0f, 0.0f, 0.0f, 0.35f});
    const float done = static_cast<float>(row.progress) / static_cast<float>(row.target);
    if (done > 0.0f)
        list.Rounded({track.x, track.y, track.width * done, track.height}, track.height * 0.5f,
                     {0.36f, 0.78f, 0.45f, 1.0f});
    list.Text(std::to_string(row.progress) + " / " + std::to_string(row.target),
              type::kFine * s.unit, {right.x, r.y, right.width - bar - 10.0f * s.unit, line},
              TextAlign::Right, kTabText);
}

// The game's achievements, a group a page between arrows, with a plain note at the foot.
void AchievementScreenDraw(const AchievementScreenView& view, const Layout& s, DrawList& list) {
    list.Rectangle({0, 0, s.w, s.h}, kPanel, kPanelTop);
    const AchievementLayout at(Screen{static_cast<int>(s.w), static_cast<int>(s.h)});
    list.Text("Achievements", type::kHeading * s.unit, at.Title(), TextAlign::Center, kWhite,
              kBoldRimmed);
    const Rect bar = at.LevelBar();
    list.Rounded(bar, bar.height * 0.5f, {1.0f, 1.0f, 1.0f, 0.10f});
    // The page is counted from 0 inside the view and from 1 on screen, so page 0 of 4 reads (1/4).
    list.Text(
        view.group + "  (" + std::to_string(view.page + 1) + "/" + std::to_string(view.pages) + ")",
        type::kLabel * s.unit, bar, TextAlign::Center, kWhite, kBold);
    RoundButton(s, at.Arrow(-1), "<", list);
    RoundButton(s, at.Arrow(+1), ">", list);
    const size_t fit = at.RowsThatFit();
    // Rows have no gap here, so the index is also the place on screen; rows beyond those that fit
    // are not drawn.
    for (size_t i = 0; i < view.rows.size() && i < fit; ++i)
        AchievementRow(view.rows[i], at.Row(i), s, list);
    list.Text(view.note, type::kSmall * s.unit,
              {24.0f * s.unit, 0.02f * s.h, s.w - 48.0f * s.unit, 0.05f * s.h}, TextAlign::Center,
              {0.78f, 0.85f, 1.0f, 1.0f});
    CloseControl(s, list);
}

// Toasts stack upwards from above the home screen's bottom bar of controls (about 160 reference
// units tall with its margin), so they never lie over a control.
void Toasts(const std::vector<Toast>& toasts, const Layout& s, const TextMetrics& metrics,
            DrawList& list) {
    const float size = type::kLabel * s.unit;
    const float height = metrics.LineHeight(size) * 1.7f;
    // The lowest toast starts at 185 units, about 25 above the bar. The first one in the list
    // stands there and later ones go higher.
    float y = 185.0f * s.unit;
    for (const Toast& toast : toasts) {
        // One pill height of room is left at each end of the text, and the cap keeps 5% of the
        // screen free on both sides for a long text.
        const float width =
            std::min(s.w * 0.9f, metrics.LineWidth(toast.text, size, false) + 2.0f * height);
        const Rect pill{(s.w - width) * 0.5f, y, width, height};
        list.Rounded({pill.x, pill.y - 3.0f * s.unit, pill.width, pill.height}, height * 0.5f,
                     {0.0f, 0.0f, 0.0f, 0.3f});
        list.Rounded(pill, height * 0.5f, {0.10f, 0.11f, 0.16f, 0.92f},
                     {0.20f, 0.21f, 0.28f, 0.92f});
        list.Text(toast.text, size, pill, TextAlign::Center, kWhite);
        // A step of 1.25 heights leaves a quarter of a height between toasts.
        y += height * 1.25f;
    }
}

}  // namespace

void BuildServiceDraw(const Engine& engine, const TextMetrics& metrics, DrawList& list) {
    const Screen& screen = engine.screen();
    // The layer is opened before any of the early returns, so each call adds it even when it stays
    // empty, and the caller finds the same layers every time.
    list.BeginLayer();
    // A screen without area would give a unit of 0 or less and sizes that mean nothing.
    if (screen.width <= 0 || screen.height <= 0) return;
    const Layout s{static_cast<float>(screen.width), static_cast<float>(screen.height),
                   static_cast<float>(screen.width) / kReferenceWidth};
    // Another provider draws its own screens.
    const LocalServices* services = engine.services().Local();
    if (!services) return;
    // The order decides which screen wins: an advertisement hides any other, and the plain record
    // list is reached only when neither a board nor an achievement view is there to be shown.
    if (const ShownAd* ad = services->CurrentAd()) {
        Advertisement(*ad, s, metrics, list);
    } else if (const BoardScreen* boards = services->ShownBoards()) {
        BoardScreenDraw(boards->View(), s, list);
    } else if (const AchievementScreen* achievements = services->ShownAchievements()) {
        AchievementScreenDraw(achievements->View(), s, list);
    } else if (services->OpenScreen() != ServiceScreen::None) {
        RecordScreen(*services, engine.settings(), s, list);
    }
    // Outside the chain above, so an alert can lie over any screen or over none. Toasts come last
    // and stay visible even above the alert's dimmed background.
    if (const Alert* alert = services->CurrentAlert()) AlertBox(*alert, s, metrics, list);
    Toasts(services->VisibleToasts(), s, metrics, list);
}

}  // namespace engine
