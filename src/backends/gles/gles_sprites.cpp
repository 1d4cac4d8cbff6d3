// Reading the pictures with stb_image and uploading them as mipmapped, premultiplied textures.
#include "backends/gles/gles_sprites.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/log.h"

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

namespace engine::gles {
namespace {

// Straight alpha filters towards the black of transparent texels; premultiplied does not.
void Premultiply(uint8_t* rgba, size_t texels) {
    for (size_t i = 0; i < texels; ++i, rgba += 4) {
        const unsigned a = rgba[3];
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

std::string SpriteFolderBesideExecutable() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return "";
    return (exe.parent_path().parent_path() / "assets" / "sprites").lexically_normal().string();
}

void SpriteCache::SetFolder(std::string folder) {
    if (folder == folder_) return;
    Retire();
    folder_ = std::move(folder);
}

unsigned SpriteCache::Texture(std::string_view path) {
    DeleteRetired();
    if (path.empty() || folder_.empty()) return 0;
    std::string key(path);
    if (auto found = textures_.find(key); found != textures_.end()) return found->second;
    const unsigned texture = Load(key);
    textures_.emplace(std::move(key), texture);
    return texture;
}

unsigned SpriteCache::Load(const std::string& path) {
    const std::string file = folder_ + "/" + path + ".png";
    int width = 0, height = 0, channels = 0;
    stbi_uc* rgba = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!rgba) {
        Log("renderer: no picture for sprite \"" + path + "\" (" + file + ": " +
            stbi_failure_reason() + "); drawing it plain");
        return 0;
    }
    Premultiply(rgba, static_cast<size_t>(width) * static_cast<size_t>(height));
    const unsigned texture = Upload(rgba, width, height);
    stbi_image_free(rgba);
    return texture;
}

void SpriteCache::Release() {
    Retire();
    DeleteRetired();
}

void SpriteCache::Retire() {
    for (const auto& [path, texture] : textures_) {
        if (texture) retired_.push_back(texture);
    }
    textures_.clear();
}

void SpriteCache::DeleteRetired() {
    if (retired_.empty()) return;
    glDeleteTextures(static_cast<GLsizei>(retired_.size()), retired_.data());
    retired_.clear();
}

}  // namespace engine::gles
