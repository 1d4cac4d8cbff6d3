// Setting up a game from the command line on any engine (headless or windowed): the scenes, the
// seed, preference store, settings, local services (record file, share folder, advertisement
// readiness and length).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/options.h"
#include "backends/headless/headless.h"

namespace ivorela {

struct HeadlessGame {
    std::unique_ptr<engine::HeadlessBackend> backend;
    std::string dataDir;  // empty: the store and the services' record live in memory
};

// The data directory the options ask for: --data-dir, else the default one when
// `useDefaultDataDir`, else empty (the store and the record live in memory). False, with `error`
// set, when the directory cannot be made.
bool ResolveDataDir(const Options& options, bool useDefaultDataDir, std::string& dataDir,
                    std::string& error);

// The game on `engine`: the engine's and the game's generators seeded from `seed`, the scenes
// registered, the store, the services' record and shares in `dataDir` (in memory when empty),
// the settings and the advertisement readiness from the options.
void SetUpGame(engine::Engine& engine, const Options& options, const std::string& dataDir,
               uint64_t seed);

// Loads the home screen, or the level of --level N; a level is stored as the chosen one first,
// as the home screen does when it opens one, so the run's name, best score and leaderboard are
// that level's. False, with `error` set, when the build has no such scene.
bool StartFirstScene(engine::Engine& engine, const Options& options, std::string& error);

// Without --seed the seed is 0. With --data-dir (or `useDefaultDataDir`) the store, the services'
// record and shares live in files there; otherwise in memory, so scripted runs never touch a
// player's progress. Returns no backend, with `error` set, when the data directory cannot be made.
HeadlessGame MakeHeadlessGame(const Options& options, bool useDefaultDataDir, std::string& error);

}  // namespace ivorela
