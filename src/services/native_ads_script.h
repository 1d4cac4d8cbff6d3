// A scene component that does nothing: native advertisements are never shown.
#pragma once

#include "platform/scene.h"

class NativeAdsScript : public engine::Component {};
