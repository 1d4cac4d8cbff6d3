// The data folder's files, each opened through its own backend.
#include "backends/desktop/desktop_storage.h"

#include "backends/desktop/file_prefs.h"
#include "backends/desktop/share_folder.h"

namespace engine {

std::unique_ptr<PrefBackend> DesktopStorage::OpenStore() {
    return std::make_unique<FilePrefBackend>(dataDir_ + "/prefs.json");
}

std::unique_ptr<PrefBackend> DesktopStorage::OpenServicesRecord() {
    return std::make_unique<FilePrefBackend>(dataDir_ + "/game_services.json");
}

std::unique_ptr<ShareTarget> DesktopStorage::OpenShareTarget() {
    return std::make_unique<FolderShareTarget>(dataDir_ + "/shared");
}

Settings DesktopStorage::LoadSettings() const { return Settings::Load(dataDir_); }

}  // namespace engine
