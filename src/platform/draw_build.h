// What fills the frame's draw list, a part each: the scene through its camera, the UI canvases,
// and the services' screens over them (Engine::PrepareDraw calls them in this order).
#pragma once

#include "platform/draw_list.h"

namespace engine {

class Engine;

void BuildSceneDraw(Engine& engine, DrawList& list);
// A settled list has every pop-in and count-up at its end.
void BuildUiDraw(const Engine& engine, bool settled, DrawList& list);
void BuildServiceDraw(const Engine& engine, const TextMetrics& metrics, DrawList& list);

}  // namespace engine
