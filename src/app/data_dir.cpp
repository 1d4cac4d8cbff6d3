// The data folder of a build that keeps files: --data-dir, or the player's default folder.
#include <memory>

#include "app/game_setup.h"
#include "backends/desktop/desktop_storage.h"
#include "backends/desktop/file_prefs.h"

namespace ivorela {

std::unique_ptr<engine::Storage> OpenDataDirStorage(const Options& options, bool useDefaultDataDir,
                                                    std::string& error) {
    std::string dataDir;
    if (options.dataDir) {
        dataDir = *options.dataDir;
    } else if (useDefaultDataDir) {
        dataDir = engine::DefaultDataDirectory();
    }
    if (dataDir.empty()) return nullptr;
    if (!engine::EnsureDirectory(dataDir)) {
        error = "cannot make the data directory " + dataDir;
        return nullptr;
    }
    // Refused, with the reason for the player, while another copy of the game uses the folder.
    return engine::DesktopStorage::Open(dataDir, error);
}

}  // namespace ivorela
