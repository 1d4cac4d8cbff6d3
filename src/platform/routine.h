// Timed routines: C++20 coroutines that run in steps and wait between them.
//
//   engine::Routine Blink(int times) {             // a member of a Component
//       for (int i = 0; i < times; ++i) {
//           lamp->SetActive(!lamp->ActiveSelf());
//           co_await engine::WaitSeconds{0.5f};   // scaled time
//       }
//   }
//   handle = StartRoutine(Blink(3));               // the first step runs here, at once
//
// The scene object that starts a routine owns it: deactivating or destroying the owner ends it.
// A routine that is a member of a component also ends when that component is destroyed, even
// when another object owns it, so its body never runs on a dead object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/coroutine.h"

namespace engine {

class Component;
class SceneObject;
class Time;

enum class WaitKind : uint8_t { None, Seconds, NextFrame, EndOfFrame };

class Routine {
public:
    struct promise_type {
        promise_type() = default;
        // For a member coroutine the first argument is the object itself: remember it when it
        // is a component, so the routine can end with it.
        template <class Self, class... Args>
        explicit promise_type(Self& self, Args&&...) {
            // (g++ deduces Self as a reference here, so strip it before asking.)
            if constexpr (std::is_base_of_v<Component, std::remove_cvref_t<Self>>) body = &self;
        }

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // A routine's frame comes from the memory kept on this thread (platform/
        // recycled_memory.h), so that a tile starting its routine again in a level frame takes
        // nothing from the heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        const Component* body = nullptr;
        WaitKind wait = WaitKind::None;
        float seconds = 0.0f;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool IsEmpty() const { return !handle_; }

private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

    Handle handle_ = nullptr;
};

// co_await WaitSeconds{s}: resumes in the first frame in which the scaled time since the
// wait began reaches s; never in the frame the wait began.
struct WaitSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// co_await NextFrame{}: resumes in the next frame's routine step, whatever the time scale.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};

// co_await EndOfFrame{}: resumes after this frame is drawn (the next frame's, when the wait
// begins after that point).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::EndOfFrame;
    }
    void await_resume() const noexcept {}
};

// Names one started routine; stays valid (and harmless) after the routine ends.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsEmpty() const { return id_ == 0; }
    uint64_t Id() const { return id_; }
    friend bool operator==(RoutineHandle a, RoutineHandle b) { return a.id_ == b.id_; }

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

// Runs every routine of the engine. Game code reaches it through StartRoutine and friends on
// its component or scene object.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the first step at once. An inactive owner or an empty routine is refused (log line).
    RoutineHandle Start(SceneObject& owner, Routine routine);
    // Ends the routine; one stopped during its own step finishes that step. Stopping a routine
    // that already ended is a no-op with a log line.
    void Stop(RoutineHandle handle);
    void StopAllOwnedBy(const SceneObject& owner);
    void EndRoutinesOf(const Component& body);
    void StopEverything();

    bool IsRunning(RoutineHandle handle) const;
    size_t Count() const;

    // Frame steps: timed waits (seconds and next frame), then end-of-frame waits.
    void ResumeTimed();
    void ResumeEndOfFrame();
    // A routine may be waiting for this frame's end (the frame must then be drawn for it).
    bool EndOfFrameDue() const { return endOfFrameDue_; }

private:
    struct Slot {
        uint64_t id = 0;
        const SceneObject* owner = nullptr;
        const Component* body = nullptr;
        Routine::Handle handle = nullptr;
        WaitKind wait = WaitKind::None;
        float seconds = 0.0f;
        double waitStart = 0.0;
        // A wait in seconds cannot be over before this scaled time; worked out as it begins.
        double wake = 0.0;
        uint64_t waitFrame = 0;
        uint64_t waitPass = 0;
        bool running = false;
        bool stopped = false;
    };

    bool Ready(const Slot& slot, WaitKind pass) const;
    void Run(size_t index);
    void End(Slot& slot);
    Slot* Find(uint64_t id);
    const Slot* Find(uint64_t id) const;
    void Compact();

    const Time& time_;
    std::vector<Slot> slots_;
    uint64_t nextId_ = 0;
    uint64_t pass_ = 0;
    int resumeDepth_ = 0;
    bool ended_ = false;          // a slot ended since the last compaction
    bool endOfFrameDue_ = false;  // a routine may be waiting for the end of the frame
    bool nextFrameDue_ = false;   // a routine may be waiting for a next frame
    // No wait in seconds can be over before this scaled time (a bound kept on the early side),
    // so the timed step skips its look through the routines until then.
    double earliestWake_ = 0.0;
    void NoteWait(const Slot& slot);
};

}  // namespace engine
