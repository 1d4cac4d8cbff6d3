// Instructions per level frame: the demo's run counted by valgrind's callgrind, frame by frame,
// from the first touch to the fall. Skipped, with a message, where valgrind is not installed.
//
// Run plainly, the program starts itself again under valgrind once per case and reads the
// count from callgrind's output; under valgrind (--measure), it plays the case and collects
// only inside the frames.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// Without valgrind's header the program can only say it is skipped.
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "app/options.h"
#include "backends/headless/headless.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "run/game_manager.h"

namespace {

using Marvolt::Skelda::GameManager;

constexpr uint64_t kMostFrames = 40000;
constexpr double kTarget = 4000.0;

struct Case {
    int level;
    uint64_t seed;
};
// Level 1 as `ivorela --demo --seed 1` plays it, and two later levels with their own lanes.
constexpr Case kCases[] = {{1, 1}, {7, 2}, {13, 3}};

bool Fell() {
    const GameManager* gm = GameManager::gameManagerRef;
    return !gm || gm->isGameOver;
}

// Under valgrind: the demo's set-up and hand, the level built in a first frame that is not
// counted, then every frame counted until the ball falls. Prints the frames counted.
int Measure(int level, uint64_t seed) {
    if (!RUNNING_ON_VALGRIND) {
        std::cerr << "frame_instructions: --measure runs under valgrind only\n";
        return 2;
    }
    ivorela::Options options;
    options.mode = ivorela::RunMode::Demo;
    options.level = level;
    options.seed = seed;
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeHeadlessGame(options, false, error);
    if (!game.backend) {
        std::cerr << "frame_instructions: no game: " << error << "\n";
        return 2;
    }
    engine::LogCapture quiet;
    engine::HeadlessBackend& backend = *game.backend;
    backend.engine().LoadSceneAsync(level);
    ivorela::DemoPlayer player(backend, seed);
    backend.RunFrame();  // the level is built
    player.StartSteering();
    uint64_t frames = 0;
    while (frames < kMostFrames && !Fell()) {
        player.Steer();
        CALLGRIND_TOGGLE_COLLECT;
        backend.RunFrame();
        CALLGRIND_TOGGLE_COLLECT;
        ++frames;
    }
    if (!Fell()) {
        std::cerr << "frame_instructions: the ball never fell in " << kMostFrames << " frames\n";
        return 2;
    }
    std::cout << frames << "\n";
    return 0;
}

bool HaveValgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// The "summary:" (or "totals:") line of a callgrind output file.
bool ReadInstructions(const std::string& path, uint64_t& instructions) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        for (std::string_view key : {"summary: ", "totals: "}) {
            if (line.rfind(key, 0) == 0) {
                instructions = std::stoull(line.substr(key.size()));
                return true;
            }
        }
    }
    return false;
}

// One case under valgrind; false (and a line on stderr) when the count could not be taken.
bool RunCase(const Case& c, uint64_t& frames, uint64_t& instructions) {
    char out[] = "/tmp/frame_instructions.XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0) return false;
    close(fd);
    const std::string command =
        "valgrind -q --tool=callgrind --collect-atstart=no "
        "--callgrind-out-file=" +
        std::string(out) + " /proc/" + std::to_string(getpid()) + "/exe --measure " +
        std::to_string(c.level) + " " + std::to_string(c.seed);
    std::FILE* pipe = popen(command.c_str(), "r");
    bool ok = false;
    if (pipe) {
        unsigned long long counted = 0;
        ok = std::fscanf(pipe, "%llu", &counted) == 1 && counted > 0;
        frames = counted;
        ok = pclose(pipe) == 0 && ok;
    }
    ok = ok && ReadInstructions(out, instructions);
    std::remove(out);
    if (!ok) std::cerr << "frame_instructions: level " << c.level << " failed under valgrind\n";
    return ok;
}

int Report() {
    if (!HaveValgrind()) {
        std::cout << "frame_instructions: skipped: valgrind is not installed\n";
        return 0;
    }
    bool ok = true;
    for (const Case& c : kCases) {
        uint64_t frames = 0;
        uint64_t instructions = 0;
        if (!RunCase(c, frames, instructions)) {
            ok = false;
            continue;
        }
        const double perFrame = static_cast<double>(instructions) / static_cast<double>(frames);
        std::printf(
            "level %d seed %llu: %llu frames, %.0f instructions per level frame "
            "(target <= %.0f: %s)\n",
            c.level, static_cast<unsigned long long>(c.seed),
            static_cast<unsigned long long>(frames), perFrame, kTarget,
            perFrame <= kTarget ? "met" : "not met");
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--measure") {
        return Measure(std::atoi(argv[2]), std::strtoull(argv[3], nullptr, 10));
    }
    // Other arguments (the smoke run's --benchmark_min_time) change nothing: a count is a
    // count, however long it takes.
    return Report();
}
