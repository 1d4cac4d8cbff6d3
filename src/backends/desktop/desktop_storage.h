// The desktop storage backend: a game's data as files in its data folder.
//
// Contract it fills (platform/storage.h): the store is <dir>/prefs.json and the game services'
// record <dir>/game_services.json (backends/desktop/file_prefs.h: atomic writes on a writer
// thread), shares go to <dir>/shared/ (backends/desktop/share_folder.h), and the settings are
// the built-in ones with <dir>/settings.json over them, and the best runs are kept in
// <dir>/replays/ (backends/desktop/run_folder.h). The folder must exist.
//
// One copy of the game at a time: opening the storage takes an advisory lock on <dir>/.lock
// and holds it until the process ends, so a second copy is refused rather than writing the
// same files. A folder where no lock file can be made (read-only) opens without one: no copy
// can save there either.
#pragma once

#include <memory>
#include <string>

#include "platform/storage.h"

namespace engine {

class DesktopStorage : public Storage {
public:
    // The storage of `dataDir`, or null with `error` set when another running copy of the game
    // holds the folder. This process may open one folder again: it holds the lock already.
    static std::unique_ptr<DesktopStorage> Open(std::string dataDir, std::string& error);

    std::unique_ptr<PrefBackend> OpenStore() override;
    std::unique_ptr<PrefBackend> OpenServicesRecord() override;
    std::unique_ptr<ShareTarget> OpenShareTarget() override;
    Settings LoadSettings() const override;
    std::unique_ptr<RunShelf> OpenRunShelf() override;

    const std::string& DataDir() const { return dataDir_; }

private:
    explicit DesktopStorage(std::string dataDir) : dataDir_(std::move(dataDir)) {}

    std::string dataDir_;
};

}  // namespace engine
