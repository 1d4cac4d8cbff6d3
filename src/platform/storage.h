// Where a game's data lives: the preference store, the local game services' record, shared
// pictures and the build's settings, as one contract that each storage backend fills
// (files in a data folder on the desktop, the browser's storage on the web).
//
// Contract of a storage backend (a new one copies this list):
//   OpenStore()          - the preference store's backend (platform/prefs.h: Load, a Commit that
//                          never stalls a frame, Flush);
//   OpenServicesRecord() - the same kind of backend for the local leaderboards and
//                          achievements, kept apart from the store;
//   OpenShareTarget()    - where a shared picture and its message go (platform/mobile_services.h);
//   LoadSettings()       - the build's settings, with any local override laid over them;
//   OpenRunShelf()       - where the player's best run of each level is kept
//                          (platform/run_shelf.h).
// A game set up with no storage keeps everything in memory (tests, scripted runs).
#pragma once

#include <memory>

#include "platform/mobile_services.h"
#include "platform/prefs.h"
#include "platform/run_shelf.h"
#include "platform/settings.h"

namespace engine {

class Storage {
public:
    virtual ~Storage() = default;
    virtual std::unique_ptr<PrefBackend> OpenStore() = 0;
    virtual std::unique_ptr<PrefBackend> OpenServicesRecord() = 0;
    virtual std::unique_ptr<ShareTarget> OpenShareTarget() = 0;
    virtual Settings LoadSettings() const = 0;
    virtual std::unique_ptr<RunShelf> OpenRunShelf() = 0;
};

}  // namespace engine
