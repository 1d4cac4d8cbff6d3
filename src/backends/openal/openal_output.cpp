// OpenAL voices for the audio model's sources, and the buffers of synthesised clips.
#include "backends/openal/openal_output.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "platform/log.h"

static_assert(std::is_same_v<ALuint, unsigned int>, "openal_output.h declares ALuint so");

namespace engine {
namespace {

constexpr size_t kOneShotVoices = 8;
// What a frame gives to making clips ahead: a slow phone's frame stays well within its time.
constexpr auto kPreparingShare = std::chrono::milliseconds(4);
// About a frame: the steps one displayed frame runs to catch up all fall within it.
constexpr auto kPreparingWindow = std::chrono::milliseconds(12);

// Distance 1 from the listener whatever the pan, so panning never changes loudness.
void SetPan(ALuint voice, float pan) {
    // Pan 0.6 gives front 0.8, and 0.36 + 0.64 = 1. The max keeps a pan beyond 1 or -1 from asking
    // for the root of a negative number.
    const float front = std::sqrt(std::max(0.0f, 1.0f - pan * pan));
    alSource3f(voice, AL_POSITION, pan, 0.0f, -front);
}

// Placed at once: the browser's OpenAL builds a voice's panning on its first placing, which
// for the one-shots' pool is then done while the game opens, not on the first tap's click.
ALuint NewVoice() {
    ALuint voice = 0;
    alGenSources(1, &voice);
    alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
    SetPan(voice, 0.0f);
    return voice;
}

void DeleteVoice(ALuint voice) {
    // Stop comes first because a playing or paused source refuses a buffer change.
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, 0);
    alDeleteSources(1, &voice);
}

// A paused voice counts as not playing, here and for every caller.
bool VoicePlaying(ALuint voice) {
    ALint state = AL_STOPPED;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

}  // namespace

OpenAlOutput::~OpenAlOutput() { Release(); }

bool OpenAlOutput::Open(std::string& error) {
    if (IsOpen()) return true;
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
        error = "no audio device could be opened";
        return false;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        error = "the audio device gave no context";
        // Release copes with a half-finished opening: it closes the device and destroys the
        // context if there is one.
        Release();
        return false;
    }
    alDistanceModel(AL_NONE);  // pan only: sources never fade with distance
    for (size_t i = 0; i < kOneShotVoices; ++i) oneShots_.push_back(NewVoice());
    Check("opening");
    return true;
}

void OpenAlOutput::Release() {
    if (context_) {
        for (const auto& [source, voice] : voices_) DeleteVoice(voice);
        for (ALuint voice : oneShots_) DeleteVoice(voice);
        for (const auto& [name, buffer] : buffers_) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    voices_.clear();
    waiting_.clear();
    oneShots_.clear();
    buffers_.clear();
    preparing_.clear();
    context_ = nullptr;
    if (device_) alcCloseDevice(device_);
    device_ = nullptr;
}

void OpenAlOutput::Check(const char* what) {
    // alGetError returns the first error since the last read and clears it, so several failures in
    // one step count once, and `what` names the step rather than the exact call.
    const ALenum code = alGetError();
    if (code == AL_NO_ERROR) return;
    ++errors_;
    const char* text = alGetString(code);
    Log(std::string("OpenAL: error while ") + what + ": " + (text ? text : "unknown"));
}

ALuint OpenAlOutput::Upload(const std::string& name, const std::vector<int16_t>& pcm) {
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), kSynthSampleRate);
    Check("making a clip");
    buffers_.emplace(name, buffer);
    return buffer;
}

namespace {

// A looping play needs only one cycle of a clip that repeats (the music): a twelfth of the
// synthesis, the upload and the memory. Its buffer is kept apart from the whole clip's.
std::string BufferKey(const AudioClip& clip, const AudioClip& made) {
    return made.length == clip.length ? clip.name : clip.name + " (one cycle)";
}

}  // namespace

ALuint OpenAlOutput::Buffer(const AudioClip& clip, bool loop) {
    const AudioClip made = loop ? LoopCycle(clip) : clip;
    const std::string key = BufferKey(clip, made);
    const auto found = buffers_.find(key);
    if (found != buffers_.end()) return found->second;
    const auto under = Making(key);
    if (under == preparing_.end()) return Upload(key, SynthesizeClip(made, kSynthSampleRate));
    while (!under->synthesis.Step()) {
    }
    const ALuint buffer = Upload(key, under->synthesis.Pcm());
    preparing_.erase(under);
    return buffer;
}

// What a looping play of the clip needs: one cycle of a clip that repeats, else the whole.
void OpenAlOutput::Prepare(const AudioClip& clip) {
    if (!IsOpen() || clip.IsEmpty()) return;
    const AudioClip made = LoopCycle(clip);
    const std::string key = BufferKey(clip, made);
    if (buffers_.count(key) || Making(key) != preparing_.end()) return;
    const auto longer = [&made](const Preparation& p) { return p.length > made.length; };
    preparing_.insert(std::find_if(preparing_.begin(), preparing_.end(), longer),
                      Preparation{key, made.length, ClipSynthesis(made, kSynthSampleRate)});
}

std::vector<OpenAlOutput::Preparation>::iterator OpenAlOutput::Making(const std::string& key) {
    return std::find_if(preparing_.begin(), preparing_.end(),
                        [&key](const Preparation& p) { return p.name == key; });
}

bool OpenAlOutput::IsReady(const AudioClip& clip, bool loop) const {
    const AudioClip made = loop ? LoopCycle(clip) : clip;
    return buffers_.count(BufferKey(clip, made)) != 0;
}

// Steps of the synthesis until the window's share of time is spent (at least one step when
// some is left); a clip made whole is uploaded in a later Update, so no Update both makes and
// uploads a lot.
void OpenAlOutput::PrepareSome() {
    if (preparing_.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - windowStart_ >= kPreparingWindow) {
        windowStart_ = now;
        spent_ = {};
    }
    if (spent_ >= kPreparingShare) return;
    Preparation& next = preparing_.front();
    if (next.synthesis.Done()) {
        const std::string name = std::move(next.name);
        const ALuint buffer = Upload(name, next.synthesis.Pcm());
        preparing_.erase(preparing_.begin());
        StartWaiting(name, buffer);
    } else {
        const auto until = now + (kPreparingShare - spent_);
        while (!next.synthesis.Step() && std::chrono::steady_clock::now() < until) {
        }
    }
    spent_ += std::chrono::steady_clock::now() - now;
}

ALuint OpenAlOutput::VoiceFor(const AudioSource& source) {
    // The key is the source's address, so Removed has to run before that address is used by
    // another source, which would otherwise inherit this voice.
    const auto found = voices_.find(&source);
    if (found != voices_.end()) return found->second;
    const ALuint voice = NewVoice();
    voices_.emplace(&source, voice);
    return voice;
}

ALuint OpenAlOutput::NextOneShotVoice() {
    for (size_t i = 0; i < oneShots_.size(); ++i) {
        // The search starts at the cursor and wraps: with the cursor at 6, voices 6 and 7 busy and
        // 0 free, k reaches 0 and the cursor moves to 1.
        const size_t k = (nextOneShot_ + i) % oneShots_.size();
        if (!VoicePlaying(oneShots_[k])) {
            nextOneShot_ = (k + 1) % oneShots_.size();
            return oneShots_[k];
        }
    }
    // All busy: the round-robin cursor points at the one started longest ago.
    const ALuint voice = oneShots_[nextOneShot_];
    nextOneShot_ = (nextOneShot_ + 1) % oneShots_.size();
    return voice;
}

void OpenAlOutput::Played(const AudioSource& source) {
    if (!IsOpen() || source.clip.IsEmpty()) return;
    waiting_.erase(&source);
    if (source.loop && WaitForClip(source)) return;
    Start(source, Buffer(source.clip, source.loop));
}

// The first touch starts the music: making its cycle in that frame would freeze it.
bool OpenAlOutput::WaitForClip(const AudioSource& source) {
    const std::string key = BufferKey(source.clip, LoopCycle(source.clip));
    if (buffers_.count(key)) return false;
    Prepare(source.clip);  // nothing when it is under way already
    PutFirst(key);
    alSourceStop(VoiceFor(source));  // a replay restarts once the clip is made
    waiting_.emplace(&source, key);
    return true;
}

void OpenAlOutput::PutFirst(const std::string& key) {
    const auto under = Making(key);
    if (under != preparing_.end()) std::rotate(preparing_.begin(), under, under + 1);
}

void OpenAlOutput::Start(const AudioSource& source, ALuint buffer) {
    const ALuint voice = VoiceFor(source);
    alSourceStop(voice);  // a playing source cannot change its buffer
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(voice, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);
    alSourcef(voice, AL_GAIN, source.Volume());
    SetPan(voice, source.PanStereo());
    alSourcePlay(voice);
    Check("playing a source");
}

void OpenAlOutput::StartWaiting(const std::string& key, ALuint buffer) {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second != key) {
            ++it;
            continue;
        }
        Start(*it->first, buffer);
        it = waiting_.erase(it);
    }
}

void OpenAlOutput::PlayedOneShot(const AudioSource& source, const AudioClip& clip, float volume) {
    if (!IsOpen() || clip.IsEmpty()) return;
    const ALuint buffer = Buffer(clip, false);
    const ALuint voice = NextOneShotVoice();
    alSourceStop(voice);
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(voice, AL_LOOPING, AL_FALSE);
    alSourcef(voice, AL_GAIN, volume);
    SetPan(voice, source.PanStereo());
    alSourcePlay(voice);
    Check("playing a one-shot");
}

void OpenAlOutput::Stopped(const AudioSource& source) {
    if (!IsOpen()) return;
    waiting_.erase(&source);
    const auto found = voices_.find(&source);
    if (found == voices_.end()) return;
    alSourceStop(found->second);
    Check("stopping a source");
}

void OpenAlOutput::Removed(const AudioSource& source) {
    if (!IsOpen()) return;
    waiting_.erase(&source);
    const auto found = voices_.find(&source);
    if (found == voices_.end()) return;
    std::erase(pausedVoices_, found->second);
    DeleteVoice(found->second);
    voices_.erase(found);
    Check("removing a source");
}

void OpenAlOutput::SetPaused(bool paused) {
    if (!IsOpen() || paused == paused_) return;
    paused_ = paused;
    // Sounds started during the pause still run, but silently; whatever is left of them is heard
    // once the gain returns to 1.
    alListenerf(AL_GAIN, paused ? 0.0f : 1.0f);
    if (paused) {
        std::vector<ALuint> all = oneShots_;
        for (const auto& [source, voice] : voices_) all.push_back(voice);
        for (ALuint voice : all) {
            // Only voices that are really playing are listed, so idle and finished ones are not
            // started by the resume.
            if (!VoicePlaying(voice)) continue;
            alSourcePause(voice);
            pausedVoices_.push_back(voice);
        }
    } else {
        // A sound stopped or played again meanwhile is no longer paused: it stays as it is.
        for (ALuint voice : pausedVoices_) {
            ALint state = 0;
            alGetSourcei(voice, AL_SOURCE_STATE, &state);
            // alSourcePlay continues a paused source where it was, but restarts a playing or
            // stopped one from the beginning, hence the check.
            if (state == AL_PAUSED) alSourcePlay(voice);
        }
        pausedVoices_.clear();
    }
    Check(paused ? "pausing the sound" : "resuming the sound");
}

void OpenAlOutput::Update(const Audio& audio) {
    if (!IsOpen()) return;
    PrepareSome();
    for (const AudioSource* source : audio.Sources()) {
        const auto found = voices_.find(source);
        if (found == voices_.end()) continue;
        alSourcef(found->second, AL_GAIN, source->Volume());
        SetPan(found->second, source->PanStereo());
    }
    Check("updating sources");
}

bool OpenAlOutput::IsSounding(const AudioSource& source) const {
    const auto found = voices_.find(&source);
    return IsOpen() && found != voices_.end() && VoicePlaying(found->second);
}

}  // namespace engine
