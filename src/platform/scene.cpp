// Scene objects: activation through the tree, parents, transforms, and the forwarding of
// component and routine calls to the engine.
#include "platform/scene.h"

#include <algorithm>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace engine {
namespace {

constexpr size_t kComponentsAtFirst = 4;

// Keeps the scene tree consistent: activation is pushed down from parent to child, while world
// transforms are worked out upward through the parents and cached under a version number.
// Component registration, object lifetime and routines are handed to the engine, which all objects
// of a tree share.
float SafeInverse(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

}  // namespace

Engine& Component::GetEngine() const { return object_->GetEngine(); }

RoutineHandle Component::StartRoutine(Routine routine) {
    return object_->StartRoutine(std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { object_->StopRoutine(handle); }

void Component::StopAllRoutines() { object_->StopAllRoutines(); }

SceneObject::SceneObject(Engine& engine, uint64_t id, std::string name)
    : engine_(engine), id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    // Under an inactive parent only the object's own flag changes; the effective state follows
    // once the parent becomes active.
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive(true);
}

void SceneObject::RefreshActive(bool callHooks) {
    bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now != activeInHierarchy_) {
        // Stored before the hooks and the children's refresh, since both may read it. During the
        // hook the children still hold their old state.
        activeInHierarchy_ = now;
        // A pop-in element's own activeness changes with its parent's, so only these count.
        if (PopsIn(*this)) ++engine_.uiVersion_;
        // Only a component still waiting for its first frame can have become ready by this;
        // a tile's pickup shown again starts nothing.
        if (now && WaitsForFirstFrame()) engine_.firstFramesDue_ = true;
        if (callHooks) engine_.ActivationChanged(*this, now);
    }
    // Index loop: a hook may add children.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(callHooks);
}

SceneObject* SceneObject::Child(size_t index) const {
    if (index >= children_.size()) {
        Log("Child: " + name_ + " has no child " + std::to_string(index));
        return nullptr;
    }
    return children_[index];
}

bool SceneObject::WaitsForFirstFrame() const {
    return std::any_of(components_.begin(), components_.end(),
                       [](const auto& c) { return !c->started_ && !c->destroyed_; });
}

bool SceneObject::IsAncestorOf(const SceneObject* other) const {
    // The walk starts at the object itself, so it counts as its own ancestor and SetParent refuses
    // to put it under itself.
    for (const SceneObject* p = other; p; p = p->parent_) {
        if (p == this) return true;
    }
    return false;
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == parent_) return;
    // A parent on its way out would leave this object under freed memory.
    if (parent && (IsAncestorOf(parent) || parent->dying_)) {
        Log("SetParent: refused to put " + name_ + " under " + parent->name_);
        return;
    }
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    Touch();  // its world values now go through other parents
    RefreshActive(true);
}

SceneObject& SceneObject::CreateChild(std::string name) {
    return engine_.CreateObject(std::move(name), this);
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
    // Scale, then rotation, then position. Unrotated at (5,0,0) with scale 2, the point (1,0,0)
    // becomes (7,0,0) in the parent's space.
    Vec3 p = localPosition_ + localRotation_.Rotate(Scale(localScale_, local));
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
    // Undoes TransformPoint in reverse order, outermost parent first.
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vec3 q = localRotation_.Inverse().Rotate(p - localPosition_);
    // An axis of zero scale has no inverse; its coordinate comes back as 0 instead of infinity or
    // NaN.
    return {q.x * SafeInverse(localScale_.x), q.y * SafeInverse(localScale_.y),
            q.z * SafeInverse(localScale_.z)};
}

// Needs a parent, as do the other two Compute methods. The version stamp records which state the
// cached value belongs to.
Vec3 SceneObject::ComputeWorldPosition(uint64_t version) const {
    worldPosition_ = parent_->TransformPoint(localPosition_);
    worldPositionAt_ = version;
    return worldPosition_;
}

void SceneObject::SetWorldPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quat SceneObject::ComputeWorldRotation(uint64_t version) const {
    worldRotation_ = parent_->WorldRotation() * localRotation_;
    worldRotationAt_ = version;
    return worldRotation_;
}

void SceneObject::SetWorldRotation(Quat q) {
    // World rotation is parent times local, so the parent's inverse must be multiplied on the
    // left.
    SetLocalRotation(parent_ ? parent_->WorldRotation().Inverse() * q : q);
}

Vec3 SceneObject::ComputeLossyScale(uint64_t version) const {
    // Multiplies per axis and ignores rotation, so it is inexact for a turned child: under a
    // parent scaled (2,1,1), a child turned 90 degrees about z still reports 2 on x, though its x
    // axis lies along the parent's unscaled y.
    lossyScale_ = Scale(parent_->LossyScale(), localScale_);
    lossyScaleAt_ = version;
    return lossyScale_;
}

Vec3 SceneObject::TransformDirection(Vec3 local) const { return WorldRotation().Rotate(local); }

Vec3 SceneObject::InverseTransformDirection(Vec3 world) const {
    return WorldRotation().Inverse().Rotate(world);
}

void SceneObject::AttachComponent(std::unique_ptr<Component> component, bool frameStep,
                                  bool drawStep) {
    component->object_ = this;
    Component& c = *component;
    // Room for the few components most objects hold: a buried object's list, or one taken at
    // once rather than grown twice.
    engine_.TakeSpareComponentList(components_);
    if (components_.empty()) components_.reserve(kComponentsAtFirst);
    components_.push_back(std::move(component));
    engine_.OnComponentAttached(c, frameStep, drawStep);
}

RoutineHandle SceneObject::StartRoutine(Routine routine) {
    return engine_.routines().Start(*this, std::move(routine));
}

void SceneObject::StopRoutine(RoutineHandle handle) { engine_.routines().Stop(handle); }

void SceneObject::StopAllRoutines() { engine_.routines().StopAllOwnedBy(*this); }

void SceneObject::KeepAcrossLoads() {
    SceneObject* root = this;
    while (root->parent_) root = root->parent_;
    // Only the root carries the mark, and SetParent does not move it to a new root.
    root->keep_ = true;
}

void SceneObject::Destroy() { engine_.Destroy(this); }

}  // namespace engine
