// Encoding a picture as PNG bytes with stb_image_write, for shares and screenshots.
#include <cstdint>
#include <vector>

#include "platform/visual.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

// Turns a picture into PNG bytes in memory: stb passes its output to the callback here, which
// appends it to the vector that EncodePng returns, left empty if the picture is unusable or the
// writer reports failure.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> EncodePng(const Picture& picture) {
    std::vector<uint8_t> png;
    if (picture.Empty()) return png;
    // The writer gets no buffer length, so the pixels must match the dimensions exactly: 2 by 2
    // needs 16 bytes.
    if (picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4) return png;
    if (!stbi_write_png_to_func(Append, &png, picture.width, picture.height, 4, picture.rgba.data(),
                                picture.width * 4)) {
        png.clear();
    }
    return png;
}

}  // namespace engine
