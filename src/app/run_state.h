// The run controller's state in a dump, while a level is loaded.
#pragma once

#include "app/state_dump.h"

namespace ivorela {

// Adds "run" to a dump when a level scene's controller exists.
void ReportRunState(engine::Engine& engine, nlohmann::ordered_json& dump);

}  // namespace ivorela
