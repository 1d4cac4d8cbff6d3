// Building the per-level and per-slot keys, and recognising every stored key.
#include "progress/stored_keys.h"
#include "progress/levels.h"

#include <array>
#include <cctype>
#include <type_traits>
#include <utility>

namespace Marvolt::Skelda::StoredKeys {
namespace {

// The decimal number of a key part: digits only, no leading zero.
std::optional<long> Number(std::string_view digits) {
    // Nine digits reach at most 999999999, so n cannot overflow even a 32-bit long and the cast to
    // int in IsLevel keeps its value. "0" passes but "07" does not: each number has one spelling,
    // the one std::to_string gives in Name.
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return {};
    long n = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool IsLevel(std::string_view digits) {
    const auto n = Number(digits);
    return n && Marvolt::Skelda::IsLevel(static_cast<int>(*n));
}

// Slots start at 1 because a gift count of 0 means an empty stack, so "GiftType0" is not a stored
// key.
bool IsSlot(std::string_view digits) {
    const auto n = Number(digits);
    return n && *n >= 1;
}

// A type outside these three reaches no return, which a constant expression does not allow: a list
// entry of such a type stops kFixed from compiling.
template <class T>
constexpr StoredType TypeOfValue() {
    if constexpr (std::is_same_v<T, int32_t>) return StoredType::Int;
    if constexpr (std::is_same_v<T, float>) return StoredType::Float;
    if constexpr (std::is_same_v<T, engine::PrefText>) return StoredType::Text;
}

using FixedType = std::pair<std::string_view, StoredType>;
constexpr std::array kFixed = {
#define IVORELA_KEY_ENTRY(id, stored, type, fallback) FixedType{id.name, TypeOfValue<type>()},
    IVORELA_STORED_KEYS(IVORELA_KEY_ENTRY)
#undef IVORELA_KEY_ENTRY
};

struct Pattern {
    std::string_view fixed;
    bool numberFirst;  // n + fixed, else fixed + n
    bool slot;         // a gift slot, else a level
    StoredType type;
    int32_t fallback;  // for an int
};
constexpr Pattern kBestScore{"_BESTSCORE", false, false, StoredType::Int, 0};
constexpr Pattern kMaxBase{"MaxBase", false, false, StoredType::Int, 0};
constexpr Pattern kUnlock{"_Unlock", true, false, StoredType::Int, 1};
constexpr Pattern kLevelBuy{"_LevelBuy", true, false, StoredType::Int, 0};
constexpr Pattern kLevelPlayCounter{"_LevelPlayCounter", true, false, StoredType::Int, 0};
// The 0 here is never read: LevelLockTime gives its own empty text as the fallback.
constexpr Pattern kLevelLockTime{"_LevelLockTime", true, false, StoredType::Text, 0};
constexpr Pattern kGiftType{"GiftType", false, true, StoredType::Int, 0};
constexpr std::array kPatterns = {kBestScore,        kMaxBase,       kUnlock,  kLevelBuy,
                                  kLevelPlayCounter, kLevelLockTime, kGiftType};

std::string Name(const Pattern& p, int n) {
    return p.numberFirst ? std::to_string(n) + std::string(p.fixed)
                         : std::string(p.fixed) + std::to_string(n);
}

// The pattern is a template argument, not a parameter, so that its type can be checked at compile
// time: MadeInt<kLevelLockTime> would not build.
template <const Pattern& P>
IntKey MadeInt(int n) {
    static_assert(P.type == StoredType::Int);
    return {Name(P, n), P.fallback};
}

bool Matches(const Pattern& p, std::string_view key) {
    // A key no longer than the fixed part has no room for a number; leaving here also keeps the
    // unsigned subtraction below from wrapping.
    if (key.size() <= p.fixed.size()) return false;
    const size_t rest = key.size() - p.fixed.size();
    // For "12_Unlock", 9 characters less the 7 of "_Unlock" leave rest = 2: fixed is "_Unlock" and
    // digits is "12". For "MaxBase12" the cut falls after the fixed part instead.
    const std::string_view fixed = p.numberFirst ? key.substr(rest) : key.substr(0, p.fixed.size());
    const std::string_view digits =
        p.numberFirst ? key.substr(0, rest) : key.substr(p.fixed.size());
    if (fixed != p.fixed) return false;
    return p.slot ? IsSlot(digits) : IsLevel(digits);
}

}  // namespace

IntKey BestScore(int level) { return MadeInt<kBestScore>(level); }
IntKey MaxBase(int level) { return MadeInt<kMaxBase>(level); }
IntKey Unlock(int level) { return MadeInt<kUnlock>(level); }
IntKey LevelBuy(int level) { return MadeInt<kLevelBuy>(level); }
IntKey LevelPlayCounter(int level) { return MadeInt<kLevelPlayCounter>(level); }
IntKey GiftType(int slot) { return MadeInt<kGiftType>(slot); }

engine::PrefMadeKey<engine::PrefText> LevelLockTime(int level) {
    static_assert(kLevelLockTime.type == StoredType::Text);
    return {Name(kLevelLockTime, level), ""};
}

// Fixed names must match whole and are tried first; only then is the key split by each pattern.
// "_BESTSCORE" alone therefore has no type, while "_BESTSCORE" joined to a valid level number is
// an Int.
std::optional<StoredType> TypeOf(std::string_view key) {
    for (const FixedType& f : kFixed) {
        if (f.first == key) return f.second;
    }
    for (const Pattern& p : kPatterns) {
        if (Matches(p, key)) return p.type;
    }
    return std::nullopt;
}

}  // namespace Marvolt::Skelda::StoredKeys
