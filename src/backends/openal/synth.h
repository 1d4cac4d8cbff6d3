// Procedural sounds for the game's clips: every sound is made here from its clip's name, so the
// game ships no sound files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio.h"

namespace engine {

// Mono, low enough to keep the 96 s music loop small in memory.
inline constexpr int kSynthSampleRate = 22050;

// 16-bit mono samples of `clip`, exactly round(length x sampleRate) long (at least one), the
// same on every call. Known names get their own sound; any other name a soft blip. Every sound
// stays below full scale and fades in and out, so it neither clips nor clicks.
std::vector<int16_t> SynthesizeClip(const AudioClip& clip, int sampleRate);

}  // namespace engine
