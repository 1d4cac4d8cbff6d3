// Making and releasing the offscreen EGL context.
#include "backends/gles/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace engine {
namespace {

// The surfaceless platform needs no display server; without the extension, the default display.
EGLDisplay SurfacelessDisplay() {
    // The function belongs to an EGL extension, so it is looked up at run time; a null pointer
    // selects the plain eglGetDisplay.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    return getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                      : eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

bool ChooseConfig(EGLDisplay display, EGLConfig& config) {
    const EGLint want[] = {EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_ES3_BIT,
                           EGL_SURFACE_TYPE,
                           EGL_PBUFFER_BIT,
                           EGL_RED_SIZE,
                           8,
                           EGL_GREEN_SIZE,
                           8,
                           EGL_BLUE_SIZE,
                           8,
                           EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked too. The
    // colour sizes asked for are minimums.
    return eglChooseConfig(display, want, &config, 1, &count) && count >= 1;
}

}  // namespace

OffscreenGlContext::~OffscreenGlContext() { Release(); }

bool OffscreenGlContext::Open(int width, int height, std::string& error) {
    Release();
    EGLDisplay display = SurfacelessDisplay();
    // Initialising a display that is already initialised is harmless, which lets Open run again
    // although Release never terminates it.
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        return Fail("no EGL display", error);
    }
    // Each handle is stored as soon as it exists, so that Fail can release exactly what was made.
    // The display comes first because Release does nothing without it.
    display_ = display;
    EGLConfig config = nullptr;
    if (!ChooseConfig(display, config)) return Fail("no GLES 3 pbuffer configuration", error);
    // Context creation follows the API bound to the calling thread, which other code may have set
    // to desktop OpenGL.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    if (context == EGL_NO_CONTEXT) return Fail("cannot make a GLES 3 context", error);
    context_ = context;
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    if (surface == EGL_NO_SURFACE) return Fail("cannot make a pbuffer surface", error);
    surface_ = surface;
    if (!eglMakeCurrent(display, surface, surface, context)) {
        return Fail("cannot make the GLES 3 context current", error);
    }
    return true;
}

bool OffscreenGlContext::Fail(const char* why, std::string& error) {
    error = why;
    // Clears all three handles, so IsOpen is false after any failed Open.
    Release();
    return false;
}

bool OffscreenGlContext::MakeCurrent() {
    return IsOpen() && eglMakeCurrent(display_, surface_, surface_, context_);
}

// No eglTerminate: it would end every other context on the shared display too.
void OffscreenGlContext::Release() {
    if (!display_) return;
    // EGL puts off destroying a context or surface that is still current, so it is unbound first;
    // another context that is current on this thread is left alone.
    if (context_ && eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface_) eglDestroySurface(display_, surface_);
    if (context_) eglDestroyContext(display_, context_);
    // With the handles null, a second Release does nothing, as when the destructor follows a
    // failed Open.
    display_ = surface_ = context_ = nullptr;
}

}  // namespace engine
