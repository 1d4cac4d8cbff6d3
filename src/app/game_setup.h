// Setting up a game on the headless backend from the command line: the scenes, the seed,
// preference store, settings, local services (record file, share folder, advertisement
// readiness and length).
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "backends/headless/headless.h"

namespace ivorela {

struct HeadlessGame {
    std::unique_ptr<engine::HeadlessBackend> backend;
    std::string dataDir;  // empty: the store and the services' record live in memory
};

// Without --seed the seed is 0. With --data-dir (or `useDefaultDataDir`) the store, the services'
// record and shares live in files there; otherwise in memory, so scripted runs never touch a
// player's progress. Returns no backend, with `error` set, when the data directory cannot be made.
HeadlessGame MakeHeadlessGame(const Options& options, bool useDefaultDataDir, std::string& error);

}  // namespace ivorela
