// Scene objects, their components and prefabs: the tree every scene is made of.
//
// Hook order is the engine's promise to game code: OnCreate once when the object is built or
// instantiated (active or not), OnActivate / OnDeactivate whenever the object becomes active /
// inactive in the hierarchy, OnFirstFrame once before its first per-frame step, OnFrame every
// frame while active (also at time scale 0), OnTriggerEnter, OnDestroy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/recycled_memory.h"
#include "platform/routine.h"

namespace engine {

class Engine;
class SceneObject;

namespace detail {
// Stamps every change of a local transform or of a parent; it only grows, so the largest stamp
// up an object's chain tells whether anything its world values depend on has changed.
// One a thread: each engine lives on one thread, and several may run side by side.
inline thread_local uint64_t transformClock = 0;
}  // namespace detail

// Base of every component. Game classes override the hooks (public, so the engine can see
// which classes have a per-frame step) and declare no virtual functions of their own.
class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    // A destroyed component's memory is kept for the next one of its size: the tiles and road
    // segments made and destroyed all through a level take nothing from the heap.
    static void* operator new(std::size_t size) { return TakeRecycled(size); }
    static void operator delete(void* memory, std::size_t size) noexcept { GiveBack(memory, size); }

    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    // Drawing only: places what the component draws (a spinning picture, a glow) just before a
    // frame is drawn (Engine::PrepareDraw), so frames that nobody draws skip the work. It may
    // change only what no game code reads.
    virtual void OnBeforeDraw() {}
    virtual void OnTriggerEnter(SceneObject& other) { (void)other; }
    virtual void OnDestroy() {}

    SceneObject& Object() const { return *object_; }
    Engine& GetEngine() const;

    // Routines owned by this component's scene object.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

protected:
    Component() = default;

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* object_ = nullptr;
    bool created_ = false;     // OnCreate has run
    bool hookActive_ = false;  // OnActivate ran last (not OnDeactivate)
    bool started_ = false;     // OnFirstFrame has run
    bool destroyed_ = false;
};

namespace detail {
// A class has a per-frame step when it (or a base below Component) overrides OnFrame.
template <class T>
constexpr bool kHasFrameStep = !std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
template <class T>
constexpr bool kHasDrawStep = !std::is_same_v<decltype(&T::OnBeforeDraw), void (Component::*)()>;
}  // namespace detail

// A scene object held from one frame to another: Engine::IsAlive and Engine::Resolve tell
// whether it still lives without reading its memory, which a newer object may have taken (ids
// are never reused). A pointer is enough for an object that lives as long as its holder.
class ObjectHandle {
public:
    ObjectHandle() = default;
    bool Empty() const { return object_ == nullptr; }
    uint64_t Id() const { return id_; }
    friend bool operator==(const ObjectHandle&, const ObjectHandle&) = default;

private:
    friend class SceneObject;
    friend class Engine;
    ObjectHandle(SceneObject* object, uint64_t id) : object_(object), id_(id) {}
    SceneObject* object_ = nullptr;  // compared, never followed, until its id is found alive
    uint64_t id_ = 0;
};

class SceneObject {
public:
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    // A destroyed object's memory is kept for the next one, as a component's is: the road's
    // segments laid and removed all through a level take nothing from the heap.
    static void* operator new(std::size_t size) { return TakeRecycled(size); }
    static void operator delete(void* memory, std::size_t size) noexcept { GiveBack(memory, size); }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    // Unique for the engine's lifetime, in creation order.
    uint64_t Id() const { return id_; }
    // This object, to hold across frames.
    ObjectHandle Handle() { return {this, id_}; }
    Engine& GetEngine() const { return engine_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    SceneObject* Parent() const { return parent_; }
    size_t ChildCount() const { return children_.size(); }
    // nullptr and a log line when there is no such child.
    SceneObject* Child(size_t index) const;
    const std::vector<SceneObject*>& Children() const { return children_; }
    // Re-parents keeping the local transform; nullptr makes it a root. A cycle is refused.
    void SetParent(SceneObject* parent);
    SceneObject& CreateChild(std::string name);

    // Transform: local values are relative to the parent; world values go through every parent.
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        Touch();
    }
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) {
        localRotation_ = q;
        Touch();
    }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        Touch();
    }
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 p);
    Quat WorldRotation() const;
    void SetWorldRotation(Quat q);
    // Product of the scales up the tree (rotation ignored).
    Vec3 LossyScale() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    // Rotation only, as for a facing or a ray direction.
    Vec3 TransformDirection(Vec3 local) const;
    Vec3 InverseTransformDirection(Vec3 world) const;
    // Changes whenever a world value of this object may have changed (its own local transform,
    // a parent's, or its parent itself), so a cache of world values knows when it is stale.
    uint64_t TransformVersion() const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Survives scene loads; applies to the object's root.
    void KeepAcrossLoads();
    bool KeptAcrossLoads() const { return keep_; }
    // Deferred to the end of the frame; see Engine::Destroy.
    void Destroy();
    bool DestroyRequested() const { return destroyRequested_; }

private:
    friend class Engine;
    SceneObject(Engine& engine, uint64_t id, std::string name);
    void AttachComponent(std::unique_ptr<Component> component, bool frameStep, bool drawStep);
    void RefreshActive(bool callHooks);
    bool WaitsForFirstFrame() const;
    bool IsAncestorOf(const SceneObject* other) const;
    void Touch() { changedAt_ = ++detail::transformClock; }
    Vec3 ComputeWorldPosition(uint64_t version) const;
    Quat ComputeWorldRotation(uint64_t version) const;
    Vec3 ComputeLossyScale(uint64_t version) const;

    Engine& engine_;
    uint64_t id_;
    std::string name_;
    std::string tag_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool keep_ = false;
    bool destroyRequested_ = false;
    bool dying_ = false;  // in the batch being destroyed right now
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    uint64_t changedAt_ = ++detail::transformClock;
    // World values as last computed, each with the version it was computed at (0: never).
    // Reading them back gives the very floats the full walk up the parents gives.
    mutable uint64_t worldPositionAt_ = 0;
    mutable uint64_t worldRotationAt_ = 0;
    mutable uint64_t lossyScaleAt_ = 0;
    mutable Vec3 worldPosition_;
    mutable Quat worldRotation_;
    mutable Vec3 lossyScale_;
};

inline uint64_t SceneObject::TransformVersion() const {
    uint64_t version = changedAt_;
    for (const SceneObject* p = parent_; p; p = p->parent_) {
        if (p->changedAt_ > version) version = p->changedAt_;
    }
    return version;
}

// Read every frame by game code: the answers kept from before are returned right here.
inline Vec3 SceneObject::WorldPosition() const {
    if (!parent_) return localPosition_;
    const uint64_t version = TransformVersion();
    return worldPositionAt_ == version ? worldPosition_ : ComputeWorldPosition(version);
}

inline Quat SceneObject::WorldRotation() const {
    if (!parent_) return localRotation_;
    const uint64_t version = TransformVersion();
    return worldRotationAt_ == version ? worldRotation_ : ComputeWorldRotation(version);
}

inline Vec3 SceneObject::LossyScale() const {
    if (!parent_) return localScale_;
    const uint64_t version = TransformVersion();
    return lossyScaleAt_ == version ? lossyScale_ : ComputeLossyScale(version);
}

// A prefab builds a fresh object tree into the root that Engine::Instantiate makes for it.
struct Prefab {
    std::string name;
    std::function<void(SceneObject& root)> build;
    Vec3 position;
    Quat rotation;
};

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    AttachComponent(std::move(owned), detail::kHasFrameStep<T>, detail::kHasDrawStep<T>);
    return ref;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren() const {
    if (T* own = GetComponent<T>()) return own;
    for (const SceneObject* child : children_) {
        if (T* found = child->GetComponentInChildren<T>()) return found;
    }
    return nullptr;
}

}  // namespace engine
