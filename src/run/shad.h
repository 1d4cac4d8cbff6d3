// The ball's shadow object; its pulse belongs to the bounce cycle, so it has no behaviour.
#pragma once

#include "platform/scene.h"

class shad : public engine::Component {};
