// The game's resident memory over a long run: level 1 played by the demo's perfect hand for a
// million frames, the process's RSS read at points along the way.
//   memory_over_frames [--frames N]   (default 1,000,000; the first point is at 10,000)
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "backends/headless/headless.h"
#include "platform/log.h"
#include "run/game_manager.h"

namespace {

constexpr int kLevel = 1;
constexpr uint64_t kSeed = 3;
constexpr uint64_t kFirstPoint = 10000;

// Resident set size in KB, as the kernel counts it now.
long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool Fell() {
    const auto* gm = Marvolt::Skelda::GameManager::gameManagerRef;
    return !gm || gm->isGameOver;
}

// The points to read the memory at: 10,000, then 1, 2.5 and 5 of each power of ten up to `last`.
std::vector<uint64_t> Points(uint64_t last) {
    std::vector<uint64_t> points{kFirstPoint};
    for (uint64_t ten = 10 * kFirstPoint; ten <= last; ten *= 10) {
        for (uint64_t p : {ten / 4, ten / 2, ten}) {
            if (p > points.back() && p <= last) points.push_back(p);
        }
    }
    if (points.back() != last && last > kFirstPoint) points.push_back(last);
    return points;
}

uint64_t FramesAsked(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--frames") return std::strtoull(argv[i + 1], nullptr, 10);
    }
    return 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t last = FramesAsked(argc, argv);
    engine::QuietLog quiet;  // a window's log goes to a terminal; it is not kept either
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeDemoGame(kLevel, kSeed, error);
    if (!game.backend) {
        std::fprintf(stderr, "memory_over_frames: no game: %s\n", error.c_str());
        return 2;
    }
    engine::HeadlessBackend& backend = *game.backend;
    ivorela::DemoPlayer hand(backend, kSeed, ivorela::DemoOptions{0.0f, false, 0});
    backend.RunFrame();  // the level is built
    hand.StartSteering();
    long first = 0, now = 0;
    for (uint64_t point : Points(last)) {
        while (backend.engine().time().FrameCount() < point) {
            hand.Steer();
            backend.RunFrame();
            if (Fell()) {
                std::fprintf(stderr, "memory_over_frames: the ball fell at frame %llu\n",
                             static_cast<unsigned long long>(backend.engine().time().FrameCount()));
                return 3;
            }
        }
        now = ResidentKb();
        if (point == kFirstPoint) first = now;
        std::printf("frames %llu: %ld KB resident\n", static_cast<unsigned long long>(point), now);
    }
    std::printf("growth from %llu to %llu frames: %ld KB; %llu sounds heard, %zu kept\n",
                static_cast<unsigned long long>(kFirstPoint), static_cast<unsigned long long>(last),
                now - first, static_cast<unsigned long long>(backend.sounds().EventCount()),
                backend.sounds().Events().size());
    return 0;
}
