// The game's levels: how many there are and which numbers name one.
#pragma once

namespace Marvolt::Skelda {

constexpr int kLevelCount = 13;

// Levels are numbered 1 to kLevelCount; 0, and any other number a damaged store may hold,
// names none.
constexpr bool IsLevel(int n) { return n >= 1 && n <= kLevelCount; }

}  // namespace Marvolt::Skelda
