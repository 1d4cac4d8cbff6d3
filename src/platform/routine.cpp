// The routine scheduler: start, stop, and resume in start order.
#include "platform/routine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/recycled_memory.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace engine {
namespace {

// Below the exact test's threshold by far more than its rounding, so a wait that is over is
// never skipped.
double WakeBound(double waitStart, float seconds) {
    const double margin = 1e-6 + 1e-9 * std::fabs(waitStart);
    return waitStart + seconds - kTimeEpsilon - margin;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) { return TakeRecycled(size); }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    GiveBack(frame, size);
}

void Routine::promise_type::unhandled_exception() {
    // Game code reports failures through state and the log, never by throwing; a routine that
    // throws is a programming error, so stop loudly rather than limp on.
    Log("Routine: unhandled exception");
    std::terminate();
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(SceneObject& owner, Routine routine) {
    if (routine.IsEmpty()) {
        Log("StartRoutine: empty routine on " + owner.Name());
        return {};
    }
    if (!owner.ActiveInHierarchy()) {
        Log("StartRoutine: " + owner.Name() + " is inactive; routine not started");
        return {};
    }
    if (resumeDepth_ == 0) Compact();
    Slot slot;
    slot.id = ++nextId_;
    slot.owner = &owner;
    slot.handle = routine.Release();
    slot.body = slot.handle.promise().body;
    slots_.push_back(slot);
    Run(slots_.size() - 1);
    return RoutineHandle(slot.id);
}

void RoutineScheduler::Run(size_t index) {
    Routine::Handle h = slots_[index].handle;
    slots_[index].running = true;
    h.promise().wait = WaitKind::None;
    ++resumeDepth_;
    h.resume();
    --resumeDepth_;
    // The step may have started routines, so the slot is looked up again by index.
    Slot& slot = slots_[index];
    slot.running = false;
    if (h.done() || slot.stopped) {
        End(slot);
        return;
    }
    slot.wait = h.promise().wait;
    slot.seconds = h.promise().seconds;
    slot.waitStart = time_.ScaledTime();
    slot.wake = WakeBound(slot.waitStart, slot.seconds);
    slot.waitFrame = time_.FrameCount();
    slot.waitPass = pass_;
    NoteWait(slot);
}

void RoutineScheduler::NoteWait(const Slot& slot) {
    switch (slot.wait) {
        case WaitKind::Seconds:
            if (slot.wake < earliestWake_) earliestWake_ = slot.wake;
            break;
        case WaitKind::NextFrame:
            nextFrameDue_ = true;
            break;
        case WaitKind::EndOfFrame:
            endOfFrameDue_ = true;
            break;
        case WaitKind::None:
            break;
    }
}

void RoutineScheduler::End(Slot& slot) {
    if (!slot.handle) return;
    if (slot.running) {
        slot.stopped = true;  // finishes its step; Run ends it afterwards
        return;
    }
    slot.handle.destroy();
    slot.handle = nullptr;
    ended_ = true;
}

RoutineScheduler::Slot* RoutineScheduler::Find(uint64_t id) {
    for (Slot& slot : slots_) {
        if (slot.id == id) return slot.handle ? &slot : nullptr;
    }
    return nullptr;
}

const RoutineScheduler::Slot* RoutineScheduler::Find(uint64_t id) const {
    return const_cast<RoutineScheduler*>(this)->Find(id);
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    Slot* slot = handle.IsEmpty() ? nullptr : Find(handle.Id());
    if (!slot || slot->stopped) {
        Log("StopRoutine: routine " + std::to_string(handle.Id()) + " is not running");
        return;
    }
    End(*slot);
}

void RoutineScheduler::StopAllOwnedBy(const SceneObject& owner) {
    for (Slot& slot : slots_) {
        if (slot.owner == &owner) End(slot);
    }
}

void RoutineScheduler::EndRoutinesOf(const Component& body) {
    for (Slot& slot : slots_) {
        if (slot.body == &body) End(slot);
    }
}

void RoutineScheduler::StopEverything() {
    for (Slot& slot : slots_) End(slot);
    if (resumeDepth_ == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    const Slot* slot = handle.IsEmpty() ? nullptr : Find(handle.Id());
    return slot && !slot->stopped;
}

size_t RoutineScheduler::Count() const {
    return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(),
                                             [](const Slot& s) { return s.handle && !s.stopped; }));
}

bool RoutineScheduler::Ready(const Slot& slot, WaitKind pass) const {
    if (!slot.handle || slot.running || slot.stopped) return false;
    if (pass == WaitKind::EndOfFrame) {
        return slot.wait == WaitKind::EndOfFrame && slot.waitPass < pass_;
    }
    if (time_.FrameCount() <= slot.waitFrame) return false;
    if (slot.wait == WaitKind::NextFrame) return true;
    if (slot.wait != WaitKind::Seconds) return false;
    // The bound answers most looks; only a wait near its end takes the exact test.
    const double now = time_.ScaledTime();
    return now >= slot.wake && now - slot.waitStart + kTimeEpsilon >= slot.seconds;
}

void RoutineScheduler::ResumeTimed() {
    Compact();
    ++pass_;
    // NaN-safe: a wake time that is not a number never lets the look be skipped.
    if (!nextFrameDue_ && time_.ScaledTime() < earliestWake_) return;
    nextFrameDue_ = false;
    earliestWake_ = INFINITY;
    // Routines started during this step come after `count` and wait for a later frame.
    size_t count = slots_.size();
    for (size_t i = 0; i < count; ++i) {
        if (Ready(slots_[i], WaitKind::Seconds)) {
            Run(i);
        } else if (slots_[i].handle) {
            NoteWait(slots_[i]);  // still waiting: its wake time counts for the next look
        }
    }
    Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
    Compact();
    ++pass_;
    if (!endOfFrameDue_) return;
    endOfFrameDue_ = false;
    size_t count = slots_.size();
    for (size_t i = 0; i < count; ++i) {
        if (Ready(slots_[i], WaitKind::EndOfFrame)) {
            Run(i);
        } else if (slots_[i].handle && slots_[i].wait == WaitKind::EndOfFrame) {
            endOfFrameDue_ = true;  // began its wait in this pass: the next frame's
        }
    }
    Compact();
}

void RoutineScheduler::Compact() {
    if (!ended_) return;
    ended_ = false;
    slots_.erase(
        std::remove_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.handle; }),
        slots_.end());
}

}  // namespace engine
