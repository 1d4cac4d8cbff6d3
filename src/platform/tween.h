// Tweens: one property of one scene object animated to a value over a duration.
//
//   GetEngine().tweens().MoveY(ball, 92.5f, s).SetLoops(2, LoopType::Yoyo)
//       .OnComplete([this] { ++hops; });
//
// Configure a tween right where it is made: the reference is recycled once the tween ends.
// The start value is read at the first update. A tween made while tweens advance (inside a
// callback) is first updated in the next frame; one made anywhere else in this frame's step.
// On its final update a tween sets its end value, calls its update callback, then its
// completion callback; time left over is dropped. Tweens complete in creation order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/math.h"

namespace engine {

class SceneObject;

enum class Ease : uint8_t { Linear, OutQuad, OutExpo, InExpo };
constexpr Ease kDefaultEase = Ease::OutQuad;
// Maps t in [0, 1] to the eased fraction; 0 and 1 map to themselves.
float Evaluate(Ease ease, float t);

// Restart replays each loop from the start; Yoyo plays every second loop backwards.
enum class LoopType : uint8_t { Restart, Yoyo };
enum class TweenProperty : uint8_t { WorldX, WorldY, WorldZ, LocalY, Scale };

class Tween {
public:
    Tween& SetEase(Ease ease);
    // Each loop lasts the tween's duration; -1 loops forever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);

private:
    friend class Tweens;
    void Reset();
    Vec3 Read() const;
    void Write(Vec3 value) const;
    Vec3 ValueAt(double elapsed) const;
    Vec3 FinalValue() const;
    // Returns true when this update completed the tween.
    bool Advance(float dt);

    SceneObject* target_ = nullptr;
    TweenProperty property_ = TweenProperty::WorldX;
    Vec3 start_;
    Vec3 end_;
    float duration_ = 0.0f;
    double inverseDuration_ = 0.0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = kDefaultEase;
    double elapsed_ = 0.0;
    bool started_ = false;
    bool live_ = false;
    bool fresh_ = false;  // made during the current advance
    std::function<void()> onUpdate_;
    std::function<void()> onComplete_;
};

class Tweens {
public:
    Tweens();
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    Tween& MoveX(SceneObject& target, float to, float duration);
    Tween& MoveY(SceneObject& target, float to, float duration);
    Tween& MoveZ(SceneObject& target, float to, float duration);
    Tween& MoveLocalY(SceneObject& target, float to, float duration);
    Tween& ScaleTo(SceneObject& target, Vec3 to, float duration);
    Tween& ScaleTo(SceneObject& target, float uniform, float duration);

    // Kill without completing: no final value, no callbacks.
    void KillAll();
    // Returns how many were killed.
    int Kill(const SceneObject& target);
    size_t ActiveCount() const;
    size_t ActiveCount(const SceneObject& target) const;

    // Frame step: advances every tween by the scaled frame time.
    void Advance(float dt);

private:
    Tween& Make(SceneObject& target, TweenProperty property, Vec3 to, float duration);
    void Compact();

    std::vector<std::unique_ptr<Tween>> pool_;
    std::vector<Tween*> free_;
    std::vector<Tween*> active_;  // creation order
    bool advancing_ = false;
    bool madeWhileAdvancing_ = false;  // a tween in active_ is still fresh
    bool ended_ = false;               // a tween in active_ is no longer live: Compact has work
    Tween dead_;                       // handed out for refused requests; its settings go nowhere
};

}  // namespace engine
