// Reading the assets folder: the font's bytes and the pictures decoded with stb_image.
#include "backends/desktop/folder_resources.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

// No root, a file that cannot be opened and an empty file all give an empty vector, so a caller
// cannot tell them apart.
std::vector<uint8_t> FolderResources::FontFile(const char* name) const {
    if (root_.empty()) return {};
    std::ifstream in(root_ + "/fonts/" + name, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> FolderResources::FontData() const { return FontFile("ui.ttf"); }

std::vector<uint8_t> FolderResources::BoldFontData() const { return FontFile("bold.ttf"); }

// `path` carries no extension: "ui/coin" under root "/a" becomes "/a/sprites/ui/coin.png".
std::string FolderResources::PictureFile(std::string_view path) const {
    return root_ + "/sprites/" + std::string(path) + ".png";
}

Picture FolderResources::LoadPicture(std::string_view path) const {
    if (root_.empty() || path.empty()) return {};
    return ReadPngFile(PictureFile(path));
}

Picture ReadPngFile(const std::string& file) {
    Picture picture;
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb_image expand every picture to RGBA; `channels` receives the file's own
    // count and is not used.
    stbi_uc* rgba = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!rgba) return picture;
    picture.width = width;
    picture.height = height;
    // Widened before multiplying, so the byte count is not computed in int: 2 by 3 pixels give 24
    // bytes.
    picture.rgba.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(rgba);
    return picture;
}

std::string FolderResources::Describe(std::string_view path) const {
    if (root_.empty()) return "no assets folder";
    return PictureFile(path);
}

std::string AssetsBesideExecutable() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return "";
    // Drops the file name, then its folder: /usr/bin/ivorela gives /usr.
    const std::filesystem::path prefix = exe.parent_path().parent_path();
    // An installed game (<prefix>/bin/ivorela) has its assets where the desktop keeps a
    // program's data; a build has them beside its src/ folder.
    const std::filesystem::path installed = prefix / "share" / "ivorela";
    // Tests for sprites/ inside because the folder alone proves nothing: with prefix ~/.local it
    // is also the default data directory, which may hold only saves. A failed check counts as
    // absent.
    if (std::filesystem::is_directory(installed / "sprites", error)) {
        return installed.lexically_normal().string();
    }
    // Returned without checking that it exists; loads from a missing folder come back empty.
    return (prefix / "assets").lexically_normal().string();
}

}  // namespace engine
