// The desktop resources backend: the build's assets folder, with the UI font at
// fonts/ui.ttf, the bold face at fonts/bold.ttf and every picture as sprites/<path>.png.
//
// Contract it fills (see platform/resources.h): FontData and BoldFontData read the font files;
// LoadPicture
// decodes the PNG of a resource path (straight alpha, rows from the top); a missing or
// unreadable file gives nothing, and Describe names the file for the caller's log line.
#pragma once

#include <string>

#include "platform/resources.h"

namespace engine {

class FolderResources : public Resources {
public:
    // `root` holds fonts/ and sprites/; an empty root holds nothing.
    explicit FolderResources(std::string root) : root_(std::move(root)) {}

    std::vector<uint8_t> FontData() const override;
    std::vector<uint8_t> BoldFontData() const override;
    Picture LoadPicture(std::string_view path) const override;
    std::string Describe(std::string_view path) const override;

    const std::string& Root() const { return root_; }

private:
    std::string PictureFile(std::string_view path) const;
    std::vector<uint8_t> FontFile(const char* name) const;

    std::string root_;
};

// A PNG file decoded (straight alpha, rows from the top); empty when it cannot be read.
Picture ReadPngFile(const std::string& file);

// The assets a game run from its build or install folder ships with: for an installed game
// `<the executable's folder>/../share/ivorela` (when it holds sprites/), else the build's
// `<the executable's folder>/../assets`; "" when the executable is unknown.
std::string AssetsBesideExecutable();

}  // namespace engine
