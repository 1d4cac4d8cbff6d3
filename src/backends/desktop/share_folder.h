// The desktop share target: a shared picture and its message become files in a folder
// (<data dir>/shared/), since a desktop has no share sheet; and the PNG writer it uses.
#pragma once

#include <string>

#include "platform/mobile_services.h"

namespace engine {

// Writes a picture (rows from the top, RGBA) as a PNG file; false when it is empty, its pixels
// do not match its size, or the file cannot be written.
bool WritePng(const std::string& path, const Picture& picture);

class FolderShareTarget : public ShareTarget {
public:
    explicit FolderShareTarget(std::string folder) : folder_(std::move(folder)) {}

    // Writes <name>.png (when the picture is not empty) and <name>.txt with the message and
    // subject; returns the folder, or empty when either could not be written (logged).
    std::string Share(const Picture& picture, const std::string& fileName,
                      const std::string& message, const std::string& subject) override;

private:
    std::string folder_;
};

}  // namespace engine
