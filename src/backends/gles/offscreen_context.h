// An offscreen OpenGL ES 3 context: EGL on Mesa's surfaceless platform with a pbuffer, for
// drawing with no window and no display server.
#pragma once

#include <string>

namespace engine {

// Contract:
//  - Open makes a GLES 3 context with a width x height pbuffer and makes it current on the
//    calling thread; false, with `error` set, when none can be made (nothing is left open);
//  - opening again releases the earlier context first; MakeCurrent makes an open context
//    current again after another one was;
//  - the destructor releases the context and the surface; the display, which EGL shares
//    among all the process's contexts, stays initialised so that others keep working.
class OffscreenGlContext {
public:
    OffscreenGlContext() = default;
    ~OffscreenGlContext();
    OffscreenGlContext(const OffscreenGlContext&) = delete;
    OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;

    bool Open(int width, int height, std::string& error);
    bool MakeCurrent();
    bool IsOpen() const { return context_ != nullptr; }

private:
    bool Fail(const char* why, std::string& error);
    void Release();

    // EGL's handles, kept opaque so that users need no EGL headers.
    void* display_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace engine
