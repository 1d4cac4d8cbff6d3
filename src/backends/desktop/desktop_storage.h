// The desktop storage backend: a game's data as files in its data folder.
//
// Contract it fills (platform/storage.h): the store is <dir>/prefs.json and the game services'
// record <dir>/game_services.json (backends/desktop/file_prefs.h: atomic writes on a writer
// thread), shares go to <dir>/shared/ (backends/desktop/share_folder.h), and the settings are
// the built-in ones with <dir>/settings.json over them. The folder must exist.
#pragma once

#include <string>

#include "platform/storage.h"

namespace engine {

class DesktopStorage : public Storage {
public:
    explicit DesktopStorage(std::string dataDir) : dataDir_(std::move(dataDir)) {}

    std::unique_ptr<PrefBackend> OpenStore() override;
    std::unique_ptr<PrefBackend> OpenServicesRecord() override;
    std::unique_ptr<ShareTarget> OpenShareTarget() override;
    Settings LoadSettings() const override;

    const std::string& DataDir() const { return dataDir_; }

private:
    std::string dataDir_;
};

}  // namespace engine
