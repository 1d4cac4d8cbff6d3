// Players' names: a friendly one made for each new player, and the rules a chosen one keeps:
// 1 to 20 letters, digits and single spaces, none at either end, and no word of the filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace server {

// Two words and a number ("Swift Comet 42"), from a random number.
std::string FriendlyName(uint64_t random);

// The name as it is kept (its spaces as they are), or why it is refused.
std::optional<std::string> NameRefusal(const std::string& name);

inline constexpr size_t kMaxNameLength = 20;

}  // namespace server
