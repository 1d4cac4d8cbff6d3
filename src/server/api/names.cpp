// Making and checking players' names.
#include "server/api/names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace server {
namespace {

// Makes a new player's name by picking from two word lists and adding a number, and checks a
// chosen name against the length, spacing, character and filter rules. Both parts work on their
// arguments and constant tables alone, so the same random number gives the same name.
constexpr std::array<std::string_view, 16> kFirst = {
    "Swift", "Bright", "Lucky", "Quiet", "Bold",  "Clever", "Sunny", "Brave",
    "Happy", "Rapid",  "Calm",  "Merry", "Noble", "Jolly",  "Keen",  "Zesty"};
constexpr std::array<std::string_view, 16> kSecond = {
    "Comet",  "Falcon", "Pebble", "Otter",   "Maple",  "Rocket",  "Tiger", "Harbor",
    "Meteor", "Willow", "Badger", "Lantern", "Marble", "Sparrow", "Ember", "Canyon"};
// Words no name may hold, in any case, spaces aside: the service's own, and a few insults.
constexpr std::array<std::string_view, 12> kFiltered = {
    "admin",  "moderator", "ivorela", "official", "support", "idiot",
    "stupid", "loser",     "nazi",    "fuck",     "shit",    "bitch"};

std::string Squeezed(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

std::string FriendlyName(uint64_t random) {
    const std::string_view first = kFirst[random % kFirst.size()];
    // Each division drops the part already used: 1000 gives index 8, then 62 % 16 = 14, then 3, so
    // "Happy Ember 3". There are 25,600 such names, so two players can share one.
    const std::string_view second = kSecond[(random / kFirst.size()) % kSecond.size()];
    const uint64_t number = (random / (kFirst.size() * kSecond.size())) % 100;
    return std::string(first) + " " + std::string(second) + " " + std::to_string(number);
}

// An empty result means the name is accepted; the first broken rule gives the message.
std::optional<std::string> NameRefusal(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return "a name is 1 to 20 characters";
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == ' ') {
            // Testing i == 0 first keeps name[i - 1] inside the string.
            if (i == 0 || i + 1 == name.size() || name[i - 1] == ' ')
                return "a name has single spaces between its words";
        } else if (!std::isalnum(c)) {
            return "a name holds letters, digits and spaces only";
        }
    }
    const std::string squeezed = Squeezed(name);
    for (std::string_view word : kFiltered) {
        // The word may sit anywhere: "Ad Min" is squeezed to "admin" and refused, and so is
        // "Supporter".
        if (squeezed.find(word) != std::string::npos) return "that name is not allowed";
    }
    return std::nullopt;
}

}  // namespace server
