// The monkey soak's rules, checked from the engine's live objects. A static reference is
// compared with the live components, never followed, so a dangling one is reported rather than
// read.
#include "app/monkey_checks.h"

#include <cmath>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "gifts/giftmanager.h"
#include "gifts/giftmanager_for_level.h"
#include "home/main_screen_manager.h"
#include "home/shop_manager.h"
#include "home/sound_managerr.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"
#include "run/platform.h"
#include "run/way_generator.h"
#include "scenes/level_scene.h"
#include "services/ads_manager.h"

namespace ivorela {
namespace {

using Marvolt::Skelda::GameManager;
using Marvolt::Skelda::MainScreenManager;
using Marvolt::Skelda::Platform;

constexpr int kHomeScene = 0;

// One pass over the live objects: every live component's address, the counts the scene's shape
// is checked by, and the run controller.
struct Census {
    // Each live component's address with its type: a freed controller's address that a new
    // component of another type took is still a dangling reference.
    std::unordered_map<const void*, const std::type_info*> components;
    int controllers = 0;
    int tiles = 0;  // objects holding a tile, active or not
    int musicPlayers = 0;
    const GameManager* run = nullptr;

    explicit Census(const engine::Engine& engine) {
        for (const auto& o : engine.Objects()) {
            bool tile = false;
            for (const auto& c : o->Components()) Count(*c, tile);
            tiles += tile ? 1 : 0;
        }
    }

    void Count(const engine::Component& c, bool& tile) {
        const std::type_info& type = typeid(c);
        components.emplace(dynamic_cast<const void*>(&c), &type);
        if (type == typeid(GameManager)) {
            ++controllers;
            if (!run) run = static_cast<const GameManager*>(&c);
        }
        if (type == typeid(Platform)) tile = true;
        if (type == typeid(SoundManagerr)) ++musicPlayers;
    }

    // Compared by address, never followed: a dangling reference is not read.
    template <class T>
    bool Holds(const T* reference) const {
        if (!reference) return true;
        const auto at = components.find(static_cast<const void*>(reference));
        return at != components.end() && *at->second == typeid(T);
    }
};

struct Reference {
    const char* name;
    bool ok;
};

// Each static reference of the game, with whether it passes `test`.
template <class Test>
std::vector<Reference> References(Test test) {
    return {
        {"GameManager::gameManagerRef", test(GameManager::gameManagerRef)},
        {"MainScreenManager::mainScreenManagerRef", test(MainScreenManager::mainScreenManagerRef)},
        {"GIftManager::giftManagerRef", test(GIftManager::giftManagerRef)},
        {"GIftManagerForLevel::giftManagerForLevelRef",
         test(GIftManagerForLevel::giftManagerForLevelRef)},
        {"ShopManager::ShopMangerRef", test(ShopManager::ShopMangerRef)},
        {"SoundManagerr::Instance", test(SoundManagerr::Instance)},
        {"AdsManager::Instance", test(AdsManager::Instance)},
        {"Platform::Instance", test(Platform::Instance)},
        {"WayGenerator::wayGeneratorRef", test(WayGenerator::wayGeneratorRef)},
    };
}

std::optional<std::string> FirstFailing(const std::vector<Reference>& references,
                                        const char* what) {
    for (const Reference& r : references) {
        if (!r.ok) return std::string(r.name) + " " + what;
    }
    return std::nullopt;
}

std::optional<std::string> Dangling(const Census& census) {
    return FirstFailing(
        References([&census](const auto* reference) { return census.Holds(reference); }),
        "points at a destroyed object");
}

std::optional<std::string> SceneShape(const engine::Engine& engine, const Census& census) {
    const int scene = engine.ActiveSceneIndex();
    const bool level = scene != kHomeScene;
    if (census.controllers != (level ? 1 : 0)) {
        return "scene " + std::to_string(scene) + " has " + std::to_string(census.controllers) +
               " run controllers";
    }
    const int expected = level ? scenes::LevelValues().numberOfPlatformToSpawnedAtStart : 0;
    if (census.tiles != expected) {
        return "scene " + std::to_string(scene) + " has " + std::to_string(census.tiles) +
               " tiles, not " + std::to_string(expected);
    }
    if (census.musicPlayers > 1) {
        return std::to_string(census.musicPlayers) + " music players are alive";
    }
    return std::nullopt;
}

std::optional<std::string> Balances(engine::Engine& engine) {
    for (const engine::PrefKey<int32_t>& key :
         {Marvolt::Skelda::StoredKeys::Diamond, Marvolt::Skelda::StoredKeys::Key}) {
        const int32_t balance = engine.prefs().Get(key);
        if (balance < 0) {
            return "the stored balance " + std::string(key.name) + " is " + std::to_string(balance);
        }
    }
    return std::nullopt;
}

bool Finite(engine::Vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

std::optional<std::string> Positions(const engine::Engine& engine) {
    for (const auto& o : engine.Objects()) {
        if (!Finite(o->WorldPosition())) {
            return "the world position of " + o->Name() + " is not a number";
        }
    }
    return std::nullopt;
}

std::optional<std::string> TimeScale(const engine::Engine& engine, const Census& census) {
    const float scale = engine.time().TimeScale();
    const bool paused =
        census.run && census.run->PausePanel && census.run->PausePanel->ActiveInHierarchy();
    if (paused && scale != 0.0f) {
        return "the pause panel shows while time runs at scale " + std::to_string(scale);
    }
    if (!paused && scale != 1.0f) {
        return "the time scale is " + std::to_string(scale) + " with no pause panel showing";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> BrokenRule(engine::Engine& engine) {
    const Census census(engine);
    // The references first: the rules after them read the run controller.
    if (auto broken = Dangling(census)) return broken;
    if (auto broken = SceneShape(engine, census)) return broken;
    if (auto broken = Balances(engine)) return broken;
    if (auto broken = Positions(engine)) return broken;
    return TimeScale(engine, census);
}

std::optional<std::string> StaticReferenceLeft() {
    return FirstFailing(References([](const auto* reference) { return reference == nullptr; }),
                        "outlived its engine");
}

}  // namespace ivorela
