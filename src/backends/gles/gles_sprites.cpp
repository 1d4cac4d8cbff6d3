// Uploading the resources' pictures as mipmapped, premultiplied textures.
#include "backends/gles/gles_sprites.h"

#include <GLES3/gl3.h>

#include <cstdint>

#include "platform/log.h"

namespace engine::gles {
namespace {

// Straight alpha filters towards the black of transparent texels; premultiplied does not.
void Premultiply(uint8_t* rgba, size_t texels) {
    for (size_t i = 0; i < texels; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        // Adding 127 rounds the division to nearest, so alpha 255 leaves a channel as it is and
        // alpha 0 makes it 0: 200 at alpha 128 is (25600 + 127) / 255 = 100.
        for (int c = 0; c < 3; ++c) rgba[c] = static_cast<uint8_t>((rgba[c] * a + 127) / 255);
    }
}

unsigned Upload(const uint8_t* rgba, int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Pictures are drawn well below their size (icons, the background): mipmaps keep them smooth.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

}  // namespace

// Makes no GL call itself: the old textures are only set aside, and the next Texture or Release
// deletes them. Setting the same resources again keeps what is loaded.
void SpriteCache::SetResources(const Resources* resources) {
    if (resources == resources_) return;
    Retire();
    resources_ = resources;
}

unsigned SpriteCache::Texture(std::string_view path) {
    DeleteRetired();
    if (path.empty() || !resources_) return 0;
    std::string key(path);
    if (auto found = textures_.find(key); found != textures_.end()) return found->second;
    const unsigned texture = Load(key);
    // A failed load is kept too, as 0, so its path is neither read nor logged again until Retire
    // or Forget clears the map.
    textures_.emplace(std::move(key), texture);
    return texture;
}

bool SpriteCache::LoadOneAhead() {
    if (!resources_) return false;
    // The list is read on the first call, and again after Retire or Forget, since the pictures it
    // names are then no longer loaded.
    if (!aheadRead_) {
        ahead_ = resources_->PicturesAhead();
        nextAhead_ = 0;
        aheadRead_ = true;
    }
    while (nextAhead_ < ahead_.size()) {
        // The index moves on before the load, so a picture that fails is passed over next time; it
        // still counts as this call's one load.
        const std::string& path = ahead_[nextAhead_++];
        if (textures_.count(path)) continue;  // drawn already
        Texture(path);
        return true;
    }
    return false;
}

unsigned SpriteCache::Load(const std::string& path) {
    Picture picture = resources_->LoadPicture(path);
    // The upload reads width * height * 4 bytes, so a buffer of another size is refused here.
    if (picture.Empty() ||
        picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4) {
        Log("renderer: no picture for sprite \"" + path + "\" (" + resources_->Describe(path) +
            "); drawing it plain");
        return 0;
    }
    bool opaque = true;
    for (size_t i = 3; i < picture.rgba.size() && opaque; i += 4) opaque = picture.rgba[i] == 255;
    Premultiply(picture.rgba.data(), picture.rgba.size() / 4);
    ++uploads_;
    const unsigned texture = Upload(picture.rgba.data(), picture.width, picture.height);
    loaded_[texture] = {{static_cast<float>(picture.width), static_cast<float>(picture.height)},
                        opaque};
    return texture;
}

// A name not in the map, 0 included, counts as not opaque, so its run is blended.
bool SpriteCache::Opaque(unsigned texture) const {
    const auto found = loaded_.find(texture);
    return found != loaded_.end() && found->second.opaque;
}

Vec2 SpriteCache::PictureSize(unsigned texture) const {
    const auto found = loaded_.find(texture);
    return found == loaded_.end() ? Vec2{} : found->second.size;
}

void SpriteCache::Release() {
    Retire();
    DeleteRetired();
}

// For names that died with their context: deleting them later could hit new textures given the
// same numbers, so the retired ones are dropped as well.
void SpriteCache::Forget() {
    aheadRead_ = false;
    textures_.clear();
    retired_.clear();
    loaded_.clear();
}

void SpriteCache::Retire() {
    aheadRead_ = false;
    for (const auto& [path, texture] : textures_) {
        // Zeros stand for pictures that failed to load and own no texture.
        if (texture) retired_.push_back(texture);
    }
    textures_.clear();
    loaded_.clear();
}

void SpriteCache::DeleteRetired() {
    if (retired_.empty()) return;
    glDeleteTextures(static_cast<GLsizei>(retired_.size()), retired_.data());
    retired_.clear();
}

}  // namespace engine::gles
