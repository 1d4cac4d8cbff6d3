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
// same files. A lock that cannot be taken (.lock a folder or a link, a file system without
// locks) refuses the folder too, with the reason. A folder where no lock file can be made
// (read-only) opens without one: no copy can save there either. A store document there that
// this account may not read refuses the folder, so that nothing is saved over it.
#pragma once

#include <memory>
#include <string>

#include "platform/storage.h"

namespace engine {

// How the folder's lock is taken: flock, or in a test one that fails as a file system
// without locks does.
using FolderLock = int (*)(int fd, int operation);

class DesktopStorage : public Storage {
public:
    // The storage of `dataDir`, or null with `error` set (and logged) when another running copy
    // of the game holds the folder, its lock cannot be taken, or a document there cannot be
    // read. This process may open one folder again: it holds the lock already.
    static std::unique_ptr<DesktopStorage> Open(std::string dataDir, std::string& error);
    static std::unique_ptr<DesktopStorage> Open(std::string dataDir, std::string& error,
                                                FolderLock lock);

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
