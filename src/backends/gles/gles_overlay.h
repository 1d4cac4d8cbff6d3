// The mobile services' screens over the game (advertisement, alert, leaderboards or
// achievements, toasts), built as quads in screen pixels where the services place their controls.
#pragma once

#include "backends/gles/gles_batch.h"
#include "backends/gles/gles_font.h"
#include "platform/engine.h"

namespace engine::gles {

void BuildServiceScreens(const Engine& engine, const Font& font, QuadBatch& batch);

}  // namespace engine::gles
