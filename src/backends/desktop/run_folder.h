// The desktop's shelf of best runs: <data dir>/replays/level-NN.ivr, one file a level.
//
// Contract it fills (platform/run_shelf.h): Load reads a level's file when it is there and no
// larger than a kept run may be; Keep makes the folder when it is missing and writes the file
// atomically (backends/desktop/file_prefs.h: a crash leaves the old run or the new one), logging
// a failure.
#pragma once

#include <optional>
#include <string>

#include "platform/run_shelf.h"

namespace engine {

class FolderRunShelf : public RunShelf {
public:
    explicit FolderRunShelf(std::string folder) : folder_(std::move(folder)) {}

    std::optional<std::string> Load(int level) override;
    bool Keep(int level, const std::string& bytes) override;

    std::string PathOf(int level) const;

private:
    std::string folder_;
};

}  // namespace engine
