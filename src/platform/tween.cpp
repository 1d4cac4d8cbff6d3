// Tween easing, looping and the per-frame advance.
#include "platform/tween.h"

#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/exact_math.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/time.h"

namespace engine {

// The exponential curves miss their ends by 2^-10, about 0.001, so OutExpo returns 1 at t = 1 and
// InExpo returns 0 at t = 0 explicitly.
float Evaluate(Ease ease, float t) {
    t = Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return -t * (t - 2.0f);
        case Ease::OutExpo:
            return t >= 1.0f ? 1.0f : 1.0f - exact::Exp2(-10.0f * t);
        case Ease::InExpo:
            return t <= 0.0f ? 0.0f : exact::Exp2(10.0f * (t - 1.0f));
    }
    return t;
}

Tween& Tween::SetEase(Ease ease) {
    ease_ = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    // Any negative count becomes -1, the one value for endless, and 0 becomes a single loop.
    loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    loopType_ = type;
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    onUpdate_ = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    onComplete_ = std::move(callback);
    return *this;
}

void Tween::Reset() { *this = Tween(); }

Vec3 Tween::Read() const {
    switch (property_) {
        case TweenProperty::WorldX:
        case TweenProperty::WorldY:
        case TweenProperty::WorldZ:
            return target_->WorldPosition();
        case TweenProperty::LocalY:
            return target_->LocalPosition();
        case TweenProperty::Scale:
            return target_->LocalScale();
    }
    return {};
}

// Position tweens reread the current position and replace one axis, so tweens on other axes of the
// same object can run side by side.
void Tween::Write(Vec3 value) const {
    Vec3 p;
    switch (property_) {
        case TweenProperty::WorldX:
            p = target_->WorldPosition();
            p.x = value.x;
            target_->SetWorldPosition(p);
            break;
        case TweenProperty::WorldY:
            p = target_->WorldPosition();
            p.y = value.y;
            target_->SetWorldPosition(p);
            break;
        case TweenProperty::WorldZ:
            p = target_->WorldPosition();
            p.z = value.z;
            target_->SetWorldPosition(p);
            break;
        case TweenProperty::LocalY:
            p = target_->LocalPosition();
            p.y = value.y;
            target_->SetLocalPosition(p);
            break;
        case TweenProperty::Scale:
            target_->SetLocalScale(value);
            break;
    }
}

// An even number of Yoyo loops ends on a backward one: 2 loops finish at start_, 3 at end_.
// Endless loops get here only with a zero duration and finish at end_.
Vec3 Tween::FinalValue() const {
    bool backAtStart = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
    return backAtStart ? start_ : end_;
}

// The whole part of the loop count picks the direction, the fraction the place within the loop.
// With duration 2 and elapsed 2.5 there are 1.25 loops, so Yoyo is a quarter into a backward loop
// and eases 0.75; OutQuad makes that 0.9375 of the way to end_.
Vec3 Tween::ValueAt(double elapsed) const {
    // One multiply instead of two divisions: this runs for every tween every frame.
    double loops = elapsed * inverseDuration_;
    double loop = std::floor(loops);
    float t = static_cast<float>(loops - loop);
    bool backwards = loopType_ == LoopType::Yoyo && static_cast<int64_t>(loop) % 2 == 1;
    float f = Evaluate(ease_, backwards ? 1.0f - t : t);
    return start_ + (end_ - start_) * f;
}

bool Tween::Advance(float dt) {
    if (!started_) {
        // Read here rather than in Make, so a move of the target between the two becomes part of
        // the start.
        start_ = Read();
        started_ = true;
    }
    elapsed_ += dt;
    double total = loops_ < 0 ? INFINITY : static_cast<double>(duration_) * loops_;
    // A zero duration completes on its first advance even when looping forever, so ValueAt never
    // works with an inverseDuration_ of 0.
    bool complete = duration_ <= 0.0f || elapsed_ + kTimeEpsilon >= total;
    Write(complete ? FinalValue() : ValueAt(elapsed_));
    if (onUpdate_) onUpdate_();
    if (!complete) return false;
    // The callback may make tweens or kill this one; it stays out of the free list until the
    // advance is over, so its storage cannot be reused under the running callback.
    live_ = false;
    // With live_ already false, a callback that asks ActiveCount or Kill about this target does
    // not get this tween counted.
    if (onComplete_) onComplete_();
    return true;
}

Tweens::Tweens() = default;

Tweens::~Tweens() = default;

Tween& Tweens::Make(SceneObject& target, TweenProperty property, Vec3 to, float duration) {
    if (target.DestroyRequested()) {
        Log("Tween: target is destroyed; tween ignored");
        // Wipes whatever the last refused caller set on the shared dead_ tween. It never enters
        // active_, so its callbacks never run.
        dead_.Reset();
        return dead_;
    }
    // A duration that cannot be used becomes 0, which puts the target at its end value on the next
    // advance.
    if (!std::isfinite(duration) || duration < 0.0f) duration = 0.0f;
    Tween* t;
    if (free_.empty()) {
        // The pool owns each tween through its own pointer, so the addresses in active_ and free_,
        // and references handed out, survive the vector's growth.
        pool_.push_back(std::make_unique<Tween>());
        t = pool_.back().get();
    } else {
        t = free_.back();
        free_.pop_back();
    }
    t->Reset();
    // Kept as a plain pointer and used on each advance, so the object must outlive its live
    // tweens; Kill ends them.
    t->target_ = &target;
    t->property_ = property;
    t->end_ = to;
    t->duration_ = duration;
    t->inverseDuration_ = duration > 0.0f ? 1.0 / duration : 0.0;
    t->live_ = true;
    // Advance would otherwise reach a tween appended by a callback in the same pass, as its loop
    // runs to the current end of active_.
    t->fresh_ = advancing_;
    madeWhileAdvancing_ = madeWhileAdvancing_ || advancing_;
    active_.push_back(t);
    return *t;
}

Tween& Tweens::MoveX(SceneObject& target, float to, float duration) {
    return Make(target, TweenProperty::WorldX, {to, 0, 0}, duration);
}

Tween& Tweens::MoveY(SceneObject& target, float to, float duration) {
    return Make(target, TweenProperty::WorldY, {0, to, 0}, duration);
}

Tween& Tweens::MoveZ(SceneObject& target, float to, float duration) {
    return Make(target, TweenProperty::WorldZ, {0, 0, to}, duration);
}

Tween& Tweens::MoveLocalY(SceneObject& target, float to, float duration) {
    return Make(target, TweenProperty::LocalY, {0, to, 0}, duration);
}

Tween& Tweens::ScaleTo(SceneObject& target, Vec3 to, float duration) {
    return Make(target, TweenProperty::Scale, to, duration);
}

Tween& Tweens::ScaleTo(SceneObject& target, float uniform, float duration) {
    return Make(target, TweenProperty::Scale, {uniform, uniform, uniform}, duration);
}

// Called from a tween callback, this only marks the tweens dead; the running Advance skips them
// and compacts at its end.
void Tweens::KillAll() {
    for (Tween* t : active_) t->live_ = false;
    ended_ = true;
    Compact();
}

int Tweens::Kill(const SceneObject& target) {
    int killed = 0;
    for (Tween* t : active_) {
        if (t->live_ && t->target_ == &target) {
            t->live_ = false;
            ++killed;
        }
    }
    if (killed > 0) ended_ = true;
    Compact();
    return killed;
}

size_t Tweens::ActiveCount() const {
    size_t n = 0;
    for (const Tween* t : active_) n += t->live_ ? 1 : 0;
    return n;
}

size_t Tweens::ActiveCount(const SceneObject& target) const {
    size_t n = 0;
    for (const Tween* t : active_) n += (t->live_ && t->target_ == &target) ? 1 : 0;
    return n;
}

void Tweens::Advance(float dt) {
    if (active_.empty()) return;
    advancing_ = true;
    // An index with the size reread each time, because callbacks may append to active_ and
    // reallocate it, which would invalidate iterators.
    for (size_t i = 0; i < active_.size(); ++i) {
        Tween* t = active_[i];
        if (t->live_ && !t->fresh_) {
            if (t->Advance(dt)) ended_ = true;
        }
    }
    advancing_ = false;
    if (madeWhileAdvancing_) {
        for (Tween* t : active_) t->fresh_ = false;
        madeWhileAdvancing_ = false;
    }
    Compact();
}

// Moves live tweens forward in place, keeping creation order, and hands the others to free_: live
// A, dead B, live C leaves A, C in active_ and B free. Doing so during an advance would shift
// entries under its index and let Make reuse a tween whose callback is still running.
void Tweens::Compact() {
    if (advancing_) return;  // Advance compacts once it is done
    if (!ended_) return;     // every tween in the list is still live
    ended_ = false;
    size_t kept = 0;
    for (Tween* t : active_) {
        if (t->live_) {
            active_[kept++] = t;
        } else {
            t->onUpdate_ = nullptr;  // release captured state now, not at reuse
            t->onComplete_ = nullptr;
            free_.push_back(t);
        }
    }
    active_.resize(kept);
}

}  // namespace engine
