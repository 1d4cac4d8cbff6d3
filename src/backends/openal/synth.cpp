// The game's sounds, built from enveloped sine partials, sweeps and a seeded noise burst.
#include "backends/openal/synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

namespace engine {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Ramps at every start and end: long enough to avoid a click, short enough to stay crisp.
constexpr double kAttack = 0.004;
constexpr double kRelease = 0.02;
// Headroom under full scale even when notes overlap.
constexpr double kFullScale = 32000.0;

// A sound being built: float samples at a known rate.
struct Wave {
    std::vector<float> samples;
    int rate = kSynthSampleRate;

    size_t Index(double seconds) const {
        const double i = std::max(0.0, std::round(seconds * rate));
        return std::min(samples.size(), static_cast<size_t>(i));
    }
};

// One sounding part: a tone gliding from `startHz` to `endHz`, decaying at `decay` per second,
// with an optional second partial at `partialRatio` x the pitch for brightness.
struct Tone {
    double start = 0.0;
    double duration = 0.1;
    double startHz = 440.0;
    double endHz = 440.0;
    double gain = 0.3;
    double decay = 0.0;
    double partialRatio = 2.0;
    double partialGain = 0.0;
};

// Linear ramps in and out, so a part starts and ends at zero.
double Edges(double t, double length, double attack, double release) {
    const double in = attack > 0.0 ? t / attack : 1.0;
    const double out = release > 0.0 ? (length - t) / release : 1.0;
    return std::clamp(std::min(in, out), 0.0, 1.0);
}

// A tone being added a slice at a time: how far it is and its phase, so the slices join into
// exactly the tone added at once.
struct ToneWork {
    Tone tone;
    size_t done = 0;
    double phase = 0.0;
};

// Adds up to `most` more samples of the tone; true once all of it is in.
bool AddToneSlice(Wave& wave, ToneWork& work, size_t most) {
    const Tone& tone = work.tone;
    const size_t first = wave.Index(tone.start);
    const size_t last = std::max(first, wave.Index(tone.start + tone.duration));
    const size_t from = first + work.done;
    const size_t to = from + std::min(most, last - from);
    const double dt = 1.0 / wave.rate;
    // An exponential glide sounds even across octaves.
    const double glide = std::log(tone.endHz / tone.startHz) / tone.duration;
    for (size_t i = from; i < to; ++i) {
        const double t = static_cast<double>(i - first) * dt;
        const double hz = tone.startHz * std::exp(glide * t);
        const double env = Edges(t, tone.duration, kAttack, kRelease) * std::exp(-tone.decay * t);
        const double body =
            std::sin(work.phase) + tone.partialGain * std::sin(work.phase * tone.partialRatio);
        wave.samples[i] += static_cast<float>(tone.gain * env * body);
        work.phase = std::fmod(work.phase + kTwoPi * hz * dt, kTwoPi * 64.0);
    }
    work.done = to - first;
    return to == last;
}

void AddTone(Wave& wave, const Tone& tone) {
    ToneWork work{tone};
    AddToneSlice(wave, work, wave.samples.size());
}

// A short tick: a seeded noise burst over a fast-decaying tone, gentle at `pitchHz`.
void AddClick(Wave& wave, double pitchHz) {
    constexpr double kLength = 0.04;
    const size_t last = wave.Index(kLength);
    uint32_t noise = 0x2545F491u;  // fixed seed: the same click every time
    float smooth = 0.0f;
    for (size_t i = 0; i < last; ++i) {
        const double t = static_cast<double>(i) / wave.rate;
        noise = noise * 1664525u + 1013904223u;
        const float white = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
        smooth += 0.35f * (white - smooth);  // low-passed, so the tick is soft
        const double env = Edges(t, kLength, 0.001, 0.01) * std::exp(-90.0 * t);
        wave.samples[i] += static_cast<float>(0.3 * env * smooth);
    }
    AddTone(wave, {0.0, 0.05, pitchHz, pitchHz * 0.8, 0.25, 60.0});
}

// Samples a step of the synthesis makes or turns to 16 bits: a few milliseconds on a slow
// phone, so a long note (the music's two-second bass) is made over several frames.
constexpr size_t kSlice = 4096;

// A sound's parts, each added to the wave in turn, a slice at a time; a part says when it is
// all in.
using Parts = std::vector<std::function<bool(Wave&)>>;

void Add(Parts& parts, const Tone& tone) {
    parts.push_back(
        [work = ToneWork{tone}](Wave& w) mutable { return AddToneSlice(w, work, kSlice); });
}

// A click is short (a twentieth of a second): one step.
void Click(Parts& parts, double pitchHz) {
    parts.push_back([pitchHz](Wave& w) {
        AddClick(w, pitchHz);
        return true;
    });
}

void Jump(Parts& p) { Add(p, {0.0, 0.3, 320.0, 960.0, 0.4, 5.0, 2.0, 0.2}); }

void Fall(Parts& p) { Add(p, {0.0, 1.0, 720.0, 110.0, 0.4, 1.2, 0.5, 0.25}); }

void Diamond(Parts& p) {
    Add(p, {0.0, 0.16, 1318.5, 1318.5, 0.3, 12.0, 3.0, 0.25});
    Add(p, {0.1, 0.3, 1975.5, 1975.5, 0.3, 9.0, 3.0, 0.25});
}

// Inharmonic partials sound like struck metal.
void Key(Parts& p) {
    Add(p, {0.0, 0.25, 880.0, 880.0, 0.25, 10.0, 2.76, 0.5});
    Add(p, {0.18, 0.32, 1244.5, 1244.5, 0.25, 9.0, 2.76, 0.5});
}

void Blip(Parts& p) { Add(p, {0.0, 0.08, 660.0, 660.0, 0.25, 20.0}); }

constexpr double kChord = 2.0;
constexpr double kMusicCycle = 4 * kChord;

// An arpeggio over four chords, one chord every two seconds, with a soft bass under each. Every
// part ends on its slot's boundary, so an 8 s cycle (and the whole loop) ends at silence.
void Music(Parts& p, double length) {
    constexpr double kStep = 0.25;
    // A minor, F, C, G: root, third, fifth (Hz).
    constexpr double kChords[4][3] = {{220.0, 261.63, 329.63},
                                      {174.61, 220.0, 261.63},
                                      {261.63, 329.63, 392.0},
                                      {196.0, 246.94, 293.66}};
    constexpr int kPattern[8] = {0, 1, 2, 3, 2, 1, 0, 1};  // 3 = the root an octave up
    const int chords = static_cast<int>(length / kChord);
    for (int c = 0; c < chords; ++c) {
        const double* chord = kChords[c % 4];
        const double at = c * kChord;
        Add(p, {at, kChord, chord[0] / 2.0, chord[0] / 2.0, 0.12, 0.6, 2.0, 0.15});
        for (int n = 0; n < 8; ++n) {
            const int k = kPattern[n];
            const double hz = k == 3 ? chord[0] * 2.0 : chord[k] * 2.0;
            Add(p, {at + n * kStep, kStep, hz, hz, 0.14, 6.0, 2.0, 0.2});
        }
    }
}

void Compose(Parts& p, const AudioClip& clip) {
    const std::string& n = clip.name;
    if (n == "Audio/jump") return Jump(p);
    if (n == "Audio/fall") return Fall(p);
    if (n == "Audio/diamond") return Diamond(p);
    if (n == "Audio/key") return Key(p);
    if (n == "Audio/coin-drop") return Click(p, 1500.0);
    if (n == "Audio/button-click") return Click(p, 2200.0);
    if (n == "Audio/bg-music") return Music(p, clip.length);
    Blip(p);
}

// Fades the clip's own edges too: a part cut short by a short clip must not end on a step.
void ToPcm(const Wave& w, size_t from, size_t to, std::vector<int16_t>& out) {
    const double length = static_cast<double>(w.samples.size()) / w.rate;
    for (size_t i = from; i < to; ++i) {
        const double t = static_cast<double>(i) / w.rate;
        const double edge = Edges(t, length, kAttack, kRelease);
        const double v = std::clamp(w.samples[i] * edge, -1.0, 1.0) * kFullScale;
        out[i] = static_cast<int16_t>(std::lround(v));
    }
}

}  // namespace

AudioClip LoopCycle(const AudioClip& clip) {
    if (clip.name != "Audio/bg-music" || !std::isfinite(clip.length)) return clip;
    const double cycles = static_cast<double>(clip.length) / kMusicCycle;
    if (cycles < 1.0 || cycles != std::floor(cycles)) return clip;
    return {clip.name, static_cast<float>(kMusicCycle)};
}

struct ClipSynthesis::Work {
    Wave wave;
    Parts parts;
    size_t nextPart = 0;
    size_t converted = 0;
    std::vector<int16_t> pcm;
};

ClipSynthesis::ClipSynthesis(const AudioClip& clip, int sampleRate) : work_(new Work) {
    Wave& wave = work_->wave;
    wave.rate = std::max(1, sampleRate);
    const double seconds = std::isfinite(clip.length) ? std::max(0.0f, clip.length) : 0.0;
    const auto count = static_cast<size_t>(std::max(1.0, std::round(seconds * wave.rate)));
    wave.samples.assign(count, 0.0f);
    work_->pcm.assign(count, 0);
    Compose(work_->parts, clip);
}

ClipSynthesis::~ClipSynthesis() = default;
ClipSynthesis::ClipSynthesis(ClipSynthesis&&) noexcept = default;
ClipSynthesis& ClipSynthesis::operator=(ClipSynthesis&&) noexcept = default;

bool ClipSynthesis::Step() {
    Work& w = *work_;
    if (w.nextPart < w.parts.size()) {
        if (w.parts[w.nextPart](w.wave)) ++w.nextPart;
    } else if (w.converted < w.pcm.size()) {
        const size_t to = std::min(w.pcm.size(), w.converted + kSlice);
        ToPcm(w.wave, w.converted, to, w.pcm);
        w.converted = to;
        if (w.converted == w.pcm.size()) w.wave.samples = {};  // the float wave is done with
    }
    return Done();
}

bool ClipSynthesis::Done() const {
    return work_->nextPart == work_->parts.size() && work_->converted == work_->pcm.size();
}

const std::vector<int16_t>& ClipSynthesis::Pcm() const { return work_->pcm; }

std::vector<int16_t> SynthesizeClip(const AudioClip& clip, int sampleRate) {
    ClipSynthesis synthesis(clip, sampleRate);
    while (!synthesis.Step()) {
    }
    return synthesis.Pcm();
}

}  // namespace engine
