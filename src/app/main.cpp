// ivorela: until the first playable scene exists, a headless engine smoke run.
#include <cstdio>

#include "backends/headless/headless.h"

int main() {
    engine::HeadlessBackend backend;
    backend.RunFrames(60);
    std::printf("ivorela: headless engine smoke run, %llu frames\n",
                static_cast<unsigned long long>(backend.engine().time().FrameCount()));
    return 0;
}
