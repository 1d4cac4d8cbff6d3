// The renderer's pictures: named by resource path, taken from the platform's resources and
// loaded into GL textures the first time they are drawn, kept until the resources change.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/resources.h"

namespace engine::gles {

// Contract:
//  - Texture(path) loads the resources' picture of `path` on its first request and returns its
//    texture; 0 for an empty path, no resources (silently), or a path the resources have no
//    picture for, which is logged once and remembered, so it is not read again;
//  - textures hold colour premultiplied by alpha, so edges filter without dark fringes;
//  - Texture and Release need a current GL context; SetResources, Forget and the destructor
//    need none (textures of earlier resources are deleted by the next Texture or Release);
//  - Forget drops every texture without deleting it, for a context that was lost with them;
//  - LoadOneAhead loads the next of the resources' PicturesAhead not yet loaded, as Texture
//    would on its first request (the same texture), so its first draw finds it ready; false
//    once every one is loaded. The list is read on the first call, and again after the
//    resources change or a Forget.
class SpriteCache {
public:
    explicit SpriteCache(const Resources* resources = nullptr) : resources_(resources) {}

    void SetResources(const Resources* resources);
    unsigned Texture(std::string_view path);
    // Deletes every texture, keeping the resources; pictures load again when next drawn.
    void Release();
    void Forget();
    // Whether a texture's picture has no see-through texel.
    bool Opaque(unsigned texture) const;
    // A texture's picture size in pixels; 0 x 0 for one it did not load.
    Vec2 PictureSize(unsigned texture) const;
    bool LoadOneAhead();
    // Pictures loaded into textures so far.
    int Uploads() const { return uploads_; }

private:
    unsigned Load(const std::string& path);
    // Textures stop being handed out at once; GL deletes them when a context is current.
    void Retire();
    void DeleteRetired();

    const Resources* resources_ = nullptr;
    std::unordered_map<std::string, unsigned> textures_;  // 0: a remembered miss
    std::vector<unsigned> retired_;
    std::vector<std::string> ahead_;  // the resources' PicturesAhead, once read
    size_t nextAhead_ = 0;
    bool aheadRead_ = false;
    struct Loaded {
        Vec2 size;
        bool opaque = false;
    };
    std::unordered_map<unsigned, Loaded> loaded_;  // what each texture's picture is
    int uploads_ = 0;
};

}  // namespace engine::gles
