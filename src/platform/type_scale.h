// The game's one type scale: every text is drawn at one of these sizes, in canvas units of
// the 720-wide reference screen.
#pragma once

namespace engine::type {

constexpr float kFine = 20.0f;     // identifiers and fine print in lists
constexpr float kSmall = 24.0f;    // level card captions, slider ends, list details
constexpr float kLabel = 30.0f;    // captions under controls, notes, list rows
constexpr float kBody = 38.0f;     // balances, alert titles, lines of text
constexpr float kHeading = 46.0f;  // button labels, counts in pills, section titles
constexpr float kTitle = 58.0f;    // screen and window titles, big counts
constexpr float kDisplay = 96.0f;  // the run's score, the relive countdown, "Paused"
constexpr float kHero = 110.0f;    // the result's score

}  // namespace engine::type
