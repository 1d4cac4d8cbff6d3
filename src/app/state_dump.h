// One JSON line of a running game's state: what the scenario runner prints at each dump.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"

namespace ivorela {

// Adds its own fields to a dump (the run controller adds "run" while a level is loaded).
using StateReporter = std::function<void(engine::Engine&, nlohmann::ordered_json&)>;

// Toasts, advertisements, game-service reports and log lines are those since the previous
// dump; everything else is the state at the moment of the dump.
class StateDumper {
public:
    void SetReporter(StateReporter reporter) { reporter_ = std::move(reporter); }
    nlohmann::ordered_json Dump(engine::Engine& engine, engine::LogCapture& log);
    // The dump as one line of plain JSON.
    std::string DumpLine(engine::Engine& engine, engine::LogCapture& log);

private:
    void AddServices(const engine::LocalServices& services, nlohmann::ordered_json& json);

    StateReporter reporter_;
    size_t toasts_ = 0;
    size_t ads_ = 0;
    size_t reports_ = 0;
};

// A number rounded to 4 decimals (and never "-0.0"), so dumps stay readable.
double RoundForDump(float v);

// A world position as [x, y, z], each rounded to 4 decimals so dumps stay readable.
nlohmann::ordered_json PositionJson(engine::Vec3 p);

}  // namespace ivorela
