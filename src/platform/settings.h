// Settings of the build: the identifiers of the ad networks, the push service and the game
// services, the store page address and the test advertisement's length. The built-in values
// are assets/settings.json, compiled in; a settings.json in the data directory overrides any
// of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One leaderboard or achievement: the name the game uses, the key of its identifier
// constant, and the identifier the game services know it by.
struct GameServiceEntry {
    std::string name;
    std::string key;
    std::string id;
};

struct Settings {
    std::string audienceNetworkAppId;
    std::string audienceNetworkStartupPlacement;  // the placement called "Startup"
    std::string admobAppId;
    std::string admobRewardedUnit;  // the default placement of rewarded advertisements
    double testAdSeconds = 5.0;     // how long the local test advertisement covers the screen
    double adReloadSeconds = 1.0;   // after a show, until the network is ready again
    double signInSeconds = 0.5;     // the local game services' sign-in delay
    std::string serverUrl;          // Ivorela's own game services; empty: the local ones alone
    std::string pushAppId;
    std::string storePageUrl;
    std::vector<GameServiceEntry> leaderboards;
    std::vector<GameServiceEntry> achievements;

    // The built-in values.
    static const Settings& Defaults();
    // `base` with the values of the JSON text laid over it. A text that does not
    // parse, or a value of the wrong type, is logged and leaves the value as it was.
    static Settings Overlay(const Settings& base, std::string_view json);
    // The built-in values with <dataDir>/settings.json over them, when that file exists.
    static Settings Load(const std::string& dataDir);

    // The identifier of a name; empty when unknown.
    std::string LeaderboardId(std::string_view name) const;
    std::string AchievementId(std::string_view name) const;
    // The identifier behind a constant's key (leaderboard_the_ice, ...); empty when unknown.
    std::string IdOfKey(std::string_view key) const;
};

}  // namespace engine
