// Reading the packaged font and having the browser draw the packaged SVG pictures.
#include "backends/web/browser_resources.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/file_read.h"

namespace engine {
namespace {

constexpr const char* kRoot = "/assets";
// Far above either packaged face (about 12 KB each).
constexpr size_t kFontLimit = 4 << 20;

// Read without a file stream: the page would carry the streams' locale code for this alone.
std::vector<uint8_t> FontFile(const char* name) {
    const FileRead read = ReadRegularFile(std::string(kRoot) + "/fonts/" + name, kFontLimit);
    if (read.error != 0 || read.notAFile) return {};
    return {read.bytes.begin(), read.bytes.end()};
}

// Every SVG under the package's sprites folder becomes a decoded image, keyed by its resource
// path (the file's path below sprites/, without ".svg").
// clang-format off
EM_JS(void, ivorela_pictures_prepare, (const char* rootText), {
    const root = UTF8ToString(rootText) + "/sprites";
    const pictures = Module.ivorelaPictures = {};
    const waits = [];
    const walk = (dir, prefix) => {
        for (const name of FS.readdir(dir)) {
            // The listing includes the folder itself and its parent; following either would
            // recurse without end.
            if (name === "." || name === "..") continue;
            const full = dir + "/" + name;
            if (FS.isDir(FS.stat(full).mode)) {
                walk(full, prefix + name + "/");
            } else if (name.endsWith(".svg")) {
                const image = new Image();
                // The image loads from this temporary URL, so it is revoked only after the decode
                // has settled, whether it succeeded or failed.
                const url = URL.createObjectURL(
                    new Blob([FS.readFile(full)], {type: "image/svg+xml"}));
                image.src = url;
                // For /assets/sprites/ui/star.svg the prefix is "ui/" and the key becomes
                // "ui/star", the form LoadPicture looks up.
                const key = prefix + name.slice(0, -4);
                // The catch turns a failed decode into a settled promise, so one bad picture
                // cannot keep the ready flag down for the rest.
                waits.push(image.decode()
                               .then(() => { pictures[key] = image; })
                               .catch(() => console.warn("resources: cannot decode " + full))
                               .finally(() => URL.revokeObjectURL(url)));
            }
        }
    };
    Module.ivorelaPicturesReady = false;
    try {
        // If the folder is missing, readdir throws, the waits collected so far are kept, and the
        // flag still rises once they settle, at once if there are none.
        walk(root, "");
    } catch (e) {
        console.warn("resources: no pictures in the package", e);
    }
    Promise.all(waits).then(() => { Module.ivorelaPicturesReady = true; });
});
// clang-format on

// clang-format off
EM_JS(int, ivorela_pictures_ready, (), { return Module.ivorelaPicturesReady ? 1 : 0; });

// The picture's RGBA bytes (freed by the caller) with its size in out[0], out[1]; null when
// there is no such picture.
EM_JS(uint8_t*, ivorela_picture_pixels, (const char* pathText, int* out), {
    const image = (Module.ivorelaPictures || {})[UTF8ToString(pathText)];
    if (!image || !image.naturalWidth || !image.naturalHeight) return 0;
    const w = image.naturalWidth;
    const h = image.naturalHeight;
    const canvas = Module.ivorelaPictureCanvas || (Module.ivorelaPictureCanvas =
                                                       document.createElement("canvas"));
    canvas.width = w;
    canvas.height = h;
    const context = canvas.getContext("2d", {willReadFrequently: true});
    context.clearRect(0, 0, w, h);
    context.drawImage(image, 0, 0, w, h);
    const pixels = context.getImageData(0, 0, w, h).data;
    const bytes = _malloc(pixels.length);
    HEAPU8.set(pixels, bytes);
    HEAP32[(out >> 2) + 0] = w;
    HEAP32[(out >> 2) + 1] = h;
    return bytes;
});

// The decoded pictures below `most` pixels, the smallest first (then by name, so the order is
// the same on every visit), as one string of paths each ended by a newline; freed by the caller.
EM_JS(char*, ivorela_pictures_ahead, (int most), {
    const pictures = Module.ivorelaPictures || {};
    const size = (key) => pictures[key].naturalWidth * pictures[key].naturalHeight;
    const keys = Object.keys(pictures).filter((key) => size(key) > 0 && size(key) < most);
    keys.sort((a, b) => size(a) - size(b) || (a < b ? -1 : a > b ? 1 : 0));
    return allocateUTF8(keys.map((key) => key + "\n").join(""));
});
// clang-format on

// A full-screen background (720 x 1280) and what is as big are left to their first draw.
constexpr int kAheadPixels = 720 * 1280 * 3 / 4;

}  // namespace

// Returns before the decodes finish. The flag is raised from a browser callback, so the caller
// must return to the event loop between checks of Ready; a blocking loop would not see it change.
void BrowserResources::Prepare() { ivorela_pictures_prepare(kRoot); }

bool BrowserResources::Ready() const { return ivorela_pictures_ready() != 0; }

std::vector<uint8_t> BrowserResources::FontData() const { return FontFile("ui.ttf"); }

std::vector<uint8_t> BrowserResources::BoldFontData() const { return FontFile("bold.ttf"); }

Picture BrowserResources::LoadPicture(std::string_view path) const {
    Picture picture;
    int size[2] = {0, 0};
    // The view need not end in a zero byte, so it is copied into a string that lives until the
    // call returns.
    uint8_t* bytes = ivorela_picture_pixels(std::string(path).c_str(), size);
    if (!bytes) return picture;
    picture.width = size[0];
    picture.height = size[1];
    // Four bytes per pixel: 100 x 50 takes 20000. Casting first makes the whole product size_t, so
    // it does not overflow int.
    picture.rgba.assign(bytes, bytes + static_cast<size_t>(size[0]) * size[1] * 4);
    // The script allocated this block with _malloc on the same heap, so it is released here once
    // copied.
    std::free(bytes);
    return picture;
}

// Builds the file path only and does not check that the picture exists.
std::string BrowserResources::Describe(std::string_view path) const {
    return std::string(kRoot) + "/sprites/" + std::string(path) + ".svg";
}

std::vector<std::string> BrowserResources::PicturesAhead() const {
    std::vector<std::string> paths;
    char* text = ivorela_pictures_ahead(kAheadPixels);
    if (!text) return paths;
    std::string_view rest(text);
    for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
        paths.emplace_back(rest.substr(0, end));
    std::free(text);
    return paths;
}

}  // namespace engine
