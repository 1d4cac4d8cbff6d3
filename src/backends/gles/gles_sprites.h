// The renderer's pictures: PNG files named by resource path, loaded into GL textures the first
// time they are drawn and kept until the folder changes.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::gles {

// Contract:
//  - Texture(path) reads `<folder>/<path>.png` on its first request and returns its texture;
//    0 for an empty path, an empty folder (no pictures at all) or a file that cannot be read;
//  - a path with no picture is logged once and remembered, so it is not read again;
//  - textures hold colour premultiplied by alpha, so edges filter without dark fringes;
//  - Texture and Release need a current GL context; SetFolder and the destructor need none
//    (textures of an earlier folder are deleted by the next Texture or Release).
class SpriteCache {
public:
    explicit SpriteCache(std::string folder = "") : folder_(std::move(folder)) {}

    void SetFolder(std::string folder);
    const std::string& Folder() const { return folder_; }
    unsigned Texture(std::string_view path);
    // Deletes every texture, keeping the folder; pictures load again when next drawn.
    void Release();

private:
    unsigned Load(const std::string& path);
    // Textures stop being handed out at once; GL deletes them when a context is current.
    void Retire();
    void DeleteRetired();

    std::string folder_;
    std::unordered_map<std::string, unsigned> textures_;  // 0: a remembered miss
    std::vector<unsigned> retired_;
};

// The sprites the build makes for a game run from its build folder:
// `<the running executable's folder>/../assets/sprites`; "" when the executable is unknown.
std::string SpriteFolderBesideExecutable();

}  // namespace engine::gles
