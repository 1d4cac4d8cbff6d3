// Procedural sounds for the game's clips: every sound is made here from its clip's name, so the
// game ships no sound files.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio.h"

namespace engine {

// Mono, low enough to keep the 96 s music loop small in memory.
inline constexpr int kSynthSampleRate = 22050;

// 16-bit mono samples of `clip`, exactly round(length x sampleRate) long (at least one), the
// same on every call. Known names get their own sound; any other name a soft blip. Every sound
// stays below full scale and fades in and out, so it neither clips nor clicks.
std::vector<int16_t> SynthesizeClip(const AudioClip& clip, int sampleRate);

// The shortest part of `clip` that, played over and over, is the clip played in a loop: one
// cycle of the music when its length is whole cycles, else the whole clip.
AudioClip LoopCycle(const AudioClip& clip);

// The same samples made a little at a time, so that a long clip (the music) can be made over
// many frames: each Step adds a slice of one part of the sound (a note) or turns a slice of it
// to 16 bits, a few thousand samples either way.
class ClipSynthesis {
public:
    ClipSynthesis(const AudioClip& clip, int sampleRate);
    ~ClipSynthesis();
    ClipSynthesis(ClipSynthesis&&) noexcept;
    ClipSynthesis& operator=(ClipSynthesis&&) noexcept;

    // One more step; true once the clip is whole (and at once for a clip already whole).
    bool Step();
    bool Done() const;
    // The samples, as SynthesizeClip gives them once Done.
    const std::vector<int16_t>& Pcm() const;

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

}  // namespace engine
