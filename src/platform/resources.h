// The game's packaged resources: the UI font and the pictures named by resource path, as one
// contract that each backend fills from wherever its build keeps them.
//
// Contract of a resources backend (a new one copies this list):
//   FontData()          - the TrueType bytes of the UI font (cut to the characters the game
//                         draws); empty when the build has none;
//   BoldFontData()      - the same for the bold display face (numbers and titles); empty
//                         when the build has none, and bold text is drawn in the UI font;
//   LoadPicture(path)   - the picture of a resource path such as "Button/home": RGBA rows from
//                         the top with straight (not premultiplied) alpha; empty when the build
//                         has none for that path (the caller logs it once);
//   Describe(path)      - where that picture comes from, for log lines;
//   PicturesAhead()     - the paths of the pictures worth loading before their first draw, in
//                       the order to load them: each one small enough to load within a frame
//                       with time to spare; empty (the default) when loading waits for the draw.
// Loading is synchronous: a backend that prepares pictures in the background holds the first
// frame until they are ready.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/visual.h"

namespace engine {

class Resources {
public:
    virtual ~Resources() = default;
    virtual std::vector<uint8_t> FontData() const = 0;
    virtual std::vector<uint8_t> BoldFontData() const { return {}; }
    virtual Picture LoadPicture(std::string_view path) const = 0;
    virtual std::string Describe(std::string_view path) const = 0;
    virtual std::vector<std::string> PicturesAhead() const { return {}; }
};

// No font and no pictures: text is not drawn and pictures keep their plain look.
class NoResources : public Resources {
public:
    std::vector<uint8_t> FontData() const override { return {}; }
    Picture LoadPicture(std::string_view) const override { return {}; }
    std::string Describe(std::string_view path) const override {
        return "no resources for " + std::string(path);
    }
};

}  // namespace engine
