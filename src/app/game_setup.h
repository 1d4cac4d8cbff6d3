// Setting up a game from the command line on any engine (headless, a window or a page): the
// scenes, the seed, the storage (store, services' record, shares, settings), the local
// services' advertisement readiness and length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/options.h"
#include "backends/headless/headless.h"
#include "backends/online/online_services.h"
#include "platform/storage.h"

namespace ivorela {

struct HeadlessGame {
    std::unique_ptr<engine::HeadlessBackend> backend;
};

// The storage that --data-dir asks for, else the default data folder when `useDefaultDataDir`,
// else none (the store and the record live in memory). A build that keeps no files refuses
// --data-dir. No storage and `error` set when the folder cannot be made or is refused, or
// another running copy of the game uses it.
std::unique_ptr<engine::Storage> OpenDataDirStorage(const Options& options, bool useDefaultDataDir,
                                                    std::string& error);

// The game on `engine`: the engine's and the game's generators seeded from `seed`, the scenes
// registered, the store, the services' record, shares and settings from `storage` (all in
// memory when null; what it opens is the game's, so the storage itself may go afterwards), the
// advertisement readiness and length from the options; the game services on the server of
// --online (else of the settings) when there is one.
void SetUpGame(engine::Engine& engine, const Options& options, engine::Storage* storage,
               uint64_t seed);
// The online provider the game's services go through; null when they are the local ones.
engine::OnlineServices* OnlineOf(engine::Engine& engine);

// Loads the home screen, or the level of --level N; a level is stored as the chosen one first,
// as the home screen does when it opens one, so the run's name, best score and leaderboard are
// that level's. False, with `error` set, when the build has no such scene.
bool StartFirstScene(engine::Engine& engine, const Options& options, std::string& error);

// Without --seed the seed is 0. With --data-dir (or `useDefaultDataDir`) the store, the services'
// record and shares live in files there; otherwise in memory, so scripted runs never touch a
// player's progress. Returns no backend, with `error` set, when the data folder cannot be used.
HeadlessGame MakeHeadlessGame(const Options& options, bool useDefaultDataDir, std::string& error);

// A headless game as `ivorela --demo --level N --seed S` sets it up, with its level asked for
// (built in the first frame); no backend, with `error` set, when there is no such level.
HeadlessGame MakeDemoGame(int level, uint64_t seed, std::string& error);

}  // namespace ivorela
