// Every key the game stores, with its type and the value a read gives without one: the one list of
// what the preference store may hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/prefs.h"

namespace Marvolt::Skelda {

enum class StoredType { Int, Float, Text };

// Every fixed key, once: its name in the code, its stored name, its type and what a read gives
// when it is missing or holds another type. The typed keys and the table of stored types are
// both made from this list.
#define IVORELA_STORED_KEYS(KEY)                                \
    KEY(Diamond, "_DIAMOND", int32_t, 0)                        \
    KEY(Key, "_KEY", int32_t, 0)                                \
    KEY(LastScore, "_LASTSCORE", int32_t, 0)                    \
    KEY(RatingOne, "RatingOne", int32_t, 1)                     \
    KEY(LevelIndex, "LevelIndex", int32_t, 1)                   \
    KEY(UnlockCounter, "UnlockCounter", int32_t, 0)             \
    KEY(AvailGift, "AvailGift", int32_t, 0)                     \
    KEY(Diamond4Gift, "Diamond4Gift", int32_t, 50)              \
    KEY(Key4Gift, "Key4Gift", int32_t, 2)                       \
    KEY(OutGiftClick, "OutGiftClick", int32_t, 0)               \
    KEY(RewardAvailable, "RewardAvailable", int32_t, 1)         \
    KEY(NextRewardDay, "NextRewardDay", int32_t, 1)             \
    KEY(LastRewardTime, "LastRewardTime", engine::PrefText, "") \
    KEY(LastRewardDay, "LastRewardDay", int32_t, 1)             \
    KEY(Reward, "Reward", int32_t, 0)                           \
    KEY(AchiScore100, "AchiScore100", int32_t, 0)               \
    KEY(AchiScore250, "AchiScore250", int32_t, 0)               \
    KEY(AchiScore500, "AchiScore500", int32_t, 0)               \
    KEY(AchiScore1000, "AchiScore1000", int32_t, 0)             \
    KEY(ReliveCounter, "ReliveCounter", int32_t, 0)             \
    KEY(ReTryCounter, "ReTryCounter", int32_t, 0)               \
    KEY(Sound, "Sound", int32_t, 1)                             \
    KEY(Music, "Music", int32_t, 1)                             \
    KEY(SwipeSensibility, "swipeSensibility", float, 0.5f)

namespace StoredKeys {

// A key's place in the list: its slot, so that the store remembers where its value sits.
enum class Fixed : uint16_t {
#define IVORELA_KEY_PLACE(id, stored, type, fallback) id,
    IVORELA_STORED_KEYS(IVORELA_KEY_PLACE)
#undef IVORELA_KEY_PLACE
};

#define IVORELA_KEY_DECLARE(id, stored, type, fallback)         \
    inline constexpr engine::PrefKey<type> id{stored, fallback, \
                                              static_cast<uint16_t>(Fixed::id) + 1};
IVORELA_STORED_KEYS(IVORELA_KEY_DECLARE)
#undef IVORELA_KEY_DECLARE

// Keys of a level n (1 to kLevelCount) and of a gift slot k: the decimal number joined to a fixed
// part. A level is open until its key says otherwise.
using IntKey = engine::PrefMadeKey<int32_t>;
IntKey BestScore(int level);                                     // "_BESTSCORE" + n
IntKey MaxBase(int level);                                       // "MaxBase" + n
IntKey Unlock(int level);                                        // n + "_Unlock", 1 when missing
IntKey LevelBuy(int level);                                      // n + "_LevelBuy"
IntKey LevelPlayCounter(int level);                              // n + "_LevelPlayCounter"
engine::PrefMadeKey<engine::PrefText> LevelLockTime(int level);  // n + "_LevelLockTime"
IntKey GiftType(int slot);                                       // "GiftType" + k

// The type of a key the game stores, or nothing for a key it never stores.
std::optional<StoredType> TypeOf(std::string_view key);

}  // namespace StoredKeys
}  // namespace Marvolt::Skelda
