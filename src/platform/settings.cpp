// Reading the settings: the compiled-in assets/settings.json, then an optional override file.
#include "platform/settings.h"

#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/file_read.h"
#include "platform/log.h"
#include "settings_builtin.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// The game's own settings are a few hundred bytes; a file far beyond that is not settings, and
// reading it whole would hold up the start.
constexpr size_t kMaxSettingsBytes = 1024 * 1024;

// Copies json[key] into `out` when it is there with the right type; a wrong type is logged.
void Take(const Json& json, const char* key, std::string& out) {
    // A missing key leaves the value as it was, so an override file needs to name only what it
    // changes. A JSON null counts as present and is logged as a wrong type.
    if (!json.contains(key)) return;
    if (json[key].is_string()) {
        out = json[key].get<std::string>();
    } else {
        Log(std::string("settings: \"") + key + "\" is not a text; kept " + out);
    }
}

void Take(const Json& json, const char* key, double& out) {
    if (!json.contains(key)) return;
    const Json& v = json[key];
    // Integers and fractions both pass, and so does 0; a negative number is logged and the earlier
    // value stays. The lookup above relies on the contains check, because operator[] on a const
    // Json must not be given a missing key.
    if (v.is_number() && v.get<double>() >= 0.0) {
        out = v.get<double>();
    } else {
        Log(std::string("settings: \"") + key + "\" is not a number of seconds; kept " +
            std::to_string(out));
    }
}

// A list of {name, key, id}; replaces the whole list when every entry is whole.
void TakeEntries(const Json& json, const char* key, std::vector<GameServiceEntry>& out) {
    if (!json.contains(key)) return;
    const Json& list = json[key];
    // Entries gather in a local list, so a bad third entry cannot leave two new ones in the
    // settings. An empty array is whole and clears the list.
    std::vector<GameServiceEntry> entries;
    bool whole = list.is_array();
    for (const Json& e : whole ? list : Json::array()) {
        // value() throws on anything but an object, so is_object is asked first. The null default
        // makes a missing field fail the same is_string test as a wrong type.
        if (!e.is_object() || !e.value("name", Json()).is_string() ||
            !e.value("key", Json()).is_string() || !e.value("id", Json()).is_string()) {
            whole = false;
            break;
        }
        entries.push_back({e["name"], e["key"], e["id"]});
    }
    if (!whole) {
        Log(std::string("settings: \"") + key + "\" is not a list of {name, key, id}; kept");
        return;
    }
    out = std::move(entries);
}

// A group of values ("ads", "push", ...); one of another type is logged and read as empty.
const Json& Section(const Json& json, const char* key) {
    // Static because a reference to it is returned; a local object would be gone before the caller
    // read it.
    static const Json empty = Json::object();
    if (!json.contains(key)) return empty;
    if (json[key].is_object()) return json[key];
    Log(std::string("settings: \"") + key + "\" is not a section; its values are kept");
    return empty;
}

void Apply(const Json& json, Settings& s) {
    const Json& ads = Section(json, "ads");
    Take(ads, "audienceNetworkAppId", s.audienceNetworkAppId);
    Take(ads, "audienceNetworkStartupPlacement", s.audienceNetworkStartupPlacement);
    Take(ads, "admobAppId", s.admobAppId);
    Take(ads, "admobRewardedUnit", s.admobRewardedUnit);
    Take(ads, "testAdSeconds", s.testAdSeconds);
    Take(ads, "reloadSeconds", s.adReloadSeconds);
    Take(Section(json, "push"), "appId", s.pushAppId);
    const Json& games = Section(json, "gameServices");
    Take(games, "signInSeconds", s.signInSeconds);
    Take(games, "serverUrl", s.serverUrl);
    TakeEntries(games, "leaderboards", s.leaderboards);
    TakeEntries(games, "achievements", s.achievements);
    Take(json, "storePageUrl", s.storePageUrl);
}

// With duplicate names the first entry wins.
std::string IdIn(const std::vector<GameServiceEntry>& entries, std::string_view name) {
    for (const GameServiceEntry& e : entries) {
        if (e.name == name) return e.id;
    }
    return {};
}

}  // namespace

const Settings& Settings::Defaults() {
    // Built on the first call and kept, so the reference stays valid. Overlay must not call
    // Defaults, which would re-enter this initialization.
    static const Settings defaults = Overlay(Settings{}, detail::kBuiltinSettings);
    return defaults;
}

Settings Settings::Overlay(const Settings& base, std::string_view text) {
    Settings s = base;
    // The last argument turns exceptions off: text that does not parse gives a discarded value,
    // which fails is_object just as a top-level array does.
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!json.is_object()) {
        Log("settings: not a JSON object; the built-in values stand");
        return s;
    }
    Apply(json, s);
    return s;
}

Settings Settings::Load(const std::string& dataDir) {
    if (dataDir.empty()) return Defaults();
    const std::string path = dataDir + "/settings.json";
    const FileRead read = ReadRegularFile(path, kMaxSettingsBytes);
    if (read.error == ENOENT) return Defaults();
    if (read.error != 0) {
        Log("settings: " + path + " " + FileReadFault(read, kMaxSettingsBytes) +
            "; the built-in values stand");
        return Defaults();
    }
    Log("settings: read " + path);
    return Overlay(Defaults(), read.bytes);
}

std::string Settings::LeaderboardId(std::string_view name) const {
    return IdIn(leaderboards, name);
}

std::string Settings::AchievementId(std::string_view name) const {
    return IdIn(achievements, name);
}

std::string Settings::IdOfKey(std::string_view key) const {
    // Leaderboards are searched first, so a key found in both lists gives the leaderboard's
    // identifier.
    for (const auto* list : {&leaderboards, &achievements}) {
        for (const GameServiceEntry& e : *list) {
            if (e.key == key) return e.id;
        }
    }
    return {};
}

}  // namespace engine
