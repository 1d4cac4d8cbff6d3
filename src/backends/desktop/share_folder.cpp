// Writing shared pictures and messages into the share folder.
#include "backends/desktop/share_folder.h"

#include <cstdio>
#include <fstream>

#include "backends/desktop/file_prefs.h"
#include "platform/log.h"

namespace engine {
namespace {

// Puts one share into the folder as two files of the same base name, a PNG and a text file with
// the subject on its first line. Share makes the folder first and stops if it can't. It then
// writes the picture and the text through the two helpers here, and gives back the folder only
// when both report success. An empty picture counts as success, so a message can go out alone.
bool SizeMatches(const Picture& picture) {
    return picture.rgba.size() == static_cast<size_t>(picture.width) * picture.height * 4;
}

bool WriteSharedPicture(const std::string& path, const Picture& picture) {
    if (picture.Empty()) {
        // An older picture of that name would go with the new message; it must not.
        std::remove(path.c_str());
        Log("share: the screen capture is empty; no picture written");
        return true;
    }
    // RGBA takes four bytes a pixel, so a 2 by 2 picture must bring exactly 16.
    if (!SizeMatches(picture)) {
        Log("share: the screen capture has the wrong size; no picture written");
        return false;
    }
    if (!WritePng(path, picture)) {
        Log("share: could not write " + path);
        return false;
    }
    return true;
}

bool WriteText(const std::string& path, const std::string& message, const std::string& subject) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "Subject: " << subject << "\n" << message << "\n";
    // The stream buffers, so a full disk may show only at the flush; a failed open shows here too,
    // since the stream stays failed.
    if (!out.flush()) {
        Log("share: could not write " + path);
        return false;
    }
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const Picture& picture) {
    const std::vector<uint8_t> png = EncodePng(picture);
    // Leaving before the stream opens keeps an existing file from being truncated for nothing.
    if (png.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out.flush());
}

std::string FolderShareTarget::Share(const Picture& picture, const std::string& fileName,
                                     const std::string& message, const std::string& subject) {
    if (!EnsureDirectory(folder_)) {
        Log("share: the share folder " + folder_ + " cannot be made; nothing shared");
        return {};
    }
    const std::string base = folder_ + "/" + fileName;
    // Both results are taken before they are combined: inside one && a failed picture would skip
    // the text.
    const bool png = WriteSharedPicture(base + ".png", picture);
    const bool txt = WriteText(base + ".txt", message, subject);
    return png && txt ? folder_ : std::string();
}

}  // namespace engine
