// The data folder of a build that keeps no files (the web build run under node): none.
#include "app/game_setup.h"

namespace ivorela {

std::unique_ptr<engine::Storage> OpenDataDirStorage(const Options& options, bool,
                                                    std::string& error) {
    if (options.dataDir) error = "this build keeps no files; run it without --data-dir";
    return nullptr;
}

}  // namespace ivorela
