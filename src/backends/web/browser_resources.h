// The web resources backend: the assets packaged with the build (ivorela.data), the pictures
// as their SVG sources, drawn by the browser itself.
//
// Contract it fills (platform/resources.h): FontData reads /assets/fonts/ui.ttf from the
// package, BoldFontData /assets/fonts/bold.ttf; LoadPicture draws the decoded
// /assets/sprites/<path>.svg at its own size onto a canvas and reads its pixels (straight alpha,
// rows from the top). Decoding an SVG is asynchronous in a browser, so Prepare starts decoding
// every picture and Ready tells when all are done; the frame driver holds the first frame until
// then. A picture that fails to decode is logged by the page and gives nothing. PicturesAhead
// names the decoded pictures smaller than a full-screen background, the smallest first: a slow
// phone draws one of those in a few milliseconds, a background takes several frames' time.
#pragma once

#include "platform/resources.h"

namespace engine {

class BrowserResources : public Resources {
public:
    void Prepare();
    bool Ready() const;

    std::vector<uint8_t> FontData() const override;
    std::vector<uint8_t> BoldFontData() const override;
    Picture LoadPicture(std::string_view path) const override;
    std::string Describe(std::string_view path) const override;
    std::vector<std::string> PicturesAhead() const override;
};

}  // namespace engine
