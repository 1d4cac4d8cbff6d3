// Building the per-level and per-slot keys, and recognising every stored key.
#include "progress/stored_keys.h"
#include "progress/levels.h"

#include <array>
#include <cctype>
#include <utility>

namespace Marvolt::Skelda::StoredKeys {
namespace {

// Builds the keys that contain a level or slot number, and tells for a given key whether the game
// stores it and as what type. TypeOf compares the key with the fixed names first, then tries each
// pattern, which splits off the fixed part and checks that the rest is a valid number. Builders
// and patterns must agree: a new numbered key needs a function and a row in kPatterns.
std::string N(int n) { return std::to_string(n); }

// The decimal number of a key part: digits only, no leading zero.
std::optional<long> Number(std::string_view digits) {
    // Nine digits at most keep the value within int and a 32-bit long. A leading zero is refused
    // because the builders never write one, so "07_Unlock" is no key while "7_Unlock" is.
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return {};
    long n = 0;
    for (char c : digits) {
        // The cast matters because isdigit is undefined for a negative char. A minus sign fails
        // here too.
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool IsLevel(std::string_view digits) {
    const auto n = Number(digits);
    // The function of the same name in this namespace hides the outer one, so the int version
    // needs its full name.
    return n && Marvolt::Skelda::IsLevel(static_cast<int>(*n));
}

bool IsSlot(std::string_view digits) {
    const auto n = Number(digits);
    // Slots count from 1, as slot 0 would mean an empty gift stack.
    return n && *n >= 1;
}

using Fixed = std::pair<std::string_view, StoredType>;
// The size must equal the number of rows: a larger one would add an empty key of type Int, and
// TypeOf would then accept "".
constexpr std::array<Fixed, 24> kFixed = {{
    {Diamond, StoredType::Int},         {Key, StoredType::Int},
    {LastScore, StoredType::Int},       {RatingOne, StoredType::Int},
    {LevelIndex, StoredType::Int},      {UnlockCounter, StoredType::Int},
    {AvailGift, StoredType::Int},       {Diamond4Gift, StoredType::Int},
    {Key4Gift, StoredType::Int},        {OutGiftClick, StoredType::Int},
    {RewardAvailable, StoredType::Int}, {NextRewardDay, StoredType::Int},
    {LastRewardTime, StoredType::Text}, {LastRewardDay, StoredType::Int},
    {Reward, StoredType::Int},          {AchiScore100, StoredType::Int},
    {AchiScore250, StoredType::Int},    {AchiScore500, StoredType::Int},
    {AchiScore1000, StoredType::Int},   {ReliveCounter, StoredType::Int},
    {ReTryCounter, StoredType::Int},    {Sound, StoredType::Int},
    {Music, StoredType::Int},           {SwipeSensibility, StoredType::Float},
}};

struct Pattern {
    std::string_view fixed;
    bool numberFirst;  // n + fixed, else fixed + n
    bool slot;         // a gift slot, else a level
    StoredType type;
};
// What remains beside the fixed part must be all digits, so a key fits at most one row and the
// order of rows has no effect.
constexpr std::array<Pattern, 7> kPatterns = {{
    {"_BESTSCORE", false, false, StoredType::Int},
    {"MaxBase", false, false, StoredType::Int},
    {"_Unlock", true, false, StoredType::Int},
    {"_LevelBuy", true, false, StoredType::Int},
    {"_LevelPlayCounter", true, false, StoredType::Int},
    {"_LevelLockTime", true, false, StoredType::Text},
    {"GiftType", false, true, StoredType::Int},
}};

bool Matches(const Pattern& p, std::string_view key) {
    // A key no longer than the fixed part has no room for a number; without this test the unsigned
    // subtraction below could wrap.
    if (key.size() <= p.fixed.size()) return false;
    const size_t rest = key.size() - p.fixed.size();
    // For "12_Unlock", rest is 9 - 7 = 2: the tail from 2 is "_Unlock" and the first two
    // characters give level 12.
    const std::string_view fixed = p.numberFirst ? key.substr(rest) : key.substr(0, p.fixed.size());
    const std::string_view digits =
        p.numberFirst ? key.substr(0, rest) : key.substr(p.fixed.size());
    if (fixed != p.fixed) return false;
    return p.slot ? IsSlot(digits) : IsLevel(digits);
}

}  // namespace

// The builders do not check the number. BestScore(14) returns a key, but TypeOf does not recognise
// it, so callers test the level first.
std::string BestScore(int level) { return "_BESTSCORE" + N(level); }
std::string MaxBase(int level) { return "MaxBase" + N(level); }
std::string Unlock(int level) { return N(level) + "_Unlock"; }
std::string LevelBuy(int level) { return N(level) + "_LevelBuy"; }
std::string LevelPlayCounter(int level) { return N(level) + "_LevelPlayCounter"; }
std::string LevelLockTime(int level) { return N(level) + "_LevelLockTime"; }
std::string GiftType(int slot) { return "GiftType" + N(slot); }

std::optional<StoredType> TypeOf(std::string_view key) {
    for (const Fixed& f : kFixed) {
        if (f.first == key) return f.second;
    }
    for (const Pattern& p : kPatterns) {
        if (Matches(p, key)) return p.type;
    }
    return std::nullopt;
}

}  // namespace Marvolt::Skelda::StoredKeys
