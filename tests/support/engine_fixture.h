// Shared fixture for engine tests: a headless backend at 1/60 s with a captured log, and a
// scene 1 whose contents each test builds.
#pragma once

#include <functional>
#include <gtest/gtest.h>

#include "backends/headless/headless.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace enginetest {

class EngineTest : public ::testing::Test {
protected:
    engine::Engine& E() { return backend.engine(); }

    // Builds `build` as scene 1 in the next frame and runs that frame.
    void LoadScene(std::function<void(engine::Engine&)> build) {
        E().RegisterScene(1, std::move(build));
        E().LoadSceneAsync(1);
        backend.RunFrame();
    }

    engine::LogCapture log;  // first, so it sees the engine's last lines too
    engine::HeadlessBackend backend;
};

// Records hook calls as "name:Hook" lines in one shared journal.
class Journal {
public:
    void Add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

}  // namespace enginetest
