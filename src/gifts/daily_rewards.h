// What the home gift box gives for each day of the daily reward: the box grants it, and the
// daily reward panel shows it on the day's card.
#pragma once

namespace gifts {

// What one gift holds.
struct GiftContents {
    int kind;  // the gift box's picture: 1 diamonds, 2 diamonds and keys, 3 keys
    int diamonds;
    int keys;
};

constexpr int kDailyRewardDays = 7;
// Days 1 to 7, at day - 1.
inline constexpr GiftContents kDailyRewards[kDailyRewardDays] = {
    {1, 50, 0}, {1, 100, 0}, {1, 300, 0}, {3, 0, 5}, {3, 0, 10}, {3, 0, 15}, {2, 500, 20},
};

}  // namespace gifts
