// Every key the game stores, with its type: the one list of what the preference store may hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Marvolt::Skelda {

enum class StoredType { Int, Float, Text };

namespace StoredKeys {

inline constexpr std::string_view Diamond = "_DIAMOND";
inline constexpr std::string_view Key = "_KEY";
inline constexpr std::string_view LastScore = "_LASTSCORE";
inline constexpr std::string_view RatingOne = "RatingOne";
inline constexpr std::string_view LevelIndex = "LevelIndex";
inline constexpr std::string_view UnlockCounter = "UnlockCounter";
inline constexpr std::string_view AvailGift = "AvailGift";
inline constexpr std::string_view Diamond4Gift = "Diamond4Gift";
inline constexpr std::string_view Key4Gift = "Key4Gift";
inline constexpr std::string_view OutGiftClick = "OutGiftClick";
inline constexpr std::string_view RewardAvailable = "RewardAvailable";
inline constexpr std::string_view NextRewardDay = "NextRewardDay";
inline constexpr std::string_view LastRewardTime = "LastRewardTime";
inline constexpr std::string_view LastRewardDay = "LastRewardDay";
inline constexpr std::string_view Reward = "Reward";
inline constexpr std::string_view AchiScore100 = "AchiScore100";
inline constexpr std::string_view AchiScore250 = "AchiScore250";
inline constexpr std::string_view AchiScore500 = "AchiScore500";
inline constexpr std::string_view AchiScore1000 = "AchiScore1000";
inline constexpr std::string_view ReliveCounter = "ReliveCounter";
inline constexpr std::string_view ReTryCounter = "ReTryCounter";
inline constexpr std::string_view Sound = "Sound";
inline constexpr std::string_view Music = "Music";
inline constexpr std::string_view SwipeSensibility = "swipeSensibility";

// Keys of a level n (1 to kLevelCount) and of a gift slot k: the decimal number joined to a fixed
// part.
std::string BestScore(int level);         // "_BESTSCORE" + n
std::string MaxBase(int level);           // "MaxBase" + n
std::string Unlock(int level);            // n + "_Unlock"
std::string LevelBuy(int level);          // n + "_LevelBuy"
std::string LevelPlayCounter(int level);  // n + "_LevelPlayCounter"
std::string LevelLockTime(int level);     // n + "_LevelLockTime"
std::string GiftType(int slot);           // "GiftType" + k

// The type of a key the game stores, or nothing for a key it never stores.
std::optional<StoredType> TypeOf(std::string_view key);

}  // namespace StoredKeys
}  // namespace Marvolt::Skelda
