// The frame loop, object lifetimes and scene loading.
#include "platform/engine.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/draw_build.h"
#include "platform/log.h"
#include "platform/recycled_memory.h"
#include "platform/ui.h"

namespace engine {
namespace {

// Owns the scene's objects and runs them frame by frame. Attached components are entered in
// raw-pointer lists by the step they take part in, get their creation hooks at once or when the
// outermost build ends, and are then stepped by Frame in a fixed order. Destroy only queues a
// handle; DestroyNow runs the leaving hooks, takes the pointers out of those lists and then frees
// the objects. Hooks may create, attach or destroy while a list is being walked, which is why the
// loops go by index or work on buffers swapped out beforehand.
template <class T, class Pred>
void EraseIf(std::vector<T>& v, Pred pred) {
    v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

// A buffer lent for one use and handed back empty with its capacity. A hook that starts the
// same work again meanwhile borrows an empty one; the larger of the two is kept.
template <class T>
class Lent {
public:
    // The swap leaves the home empty, so a nested loan cannot touch the entries its outer loan is
    // still walking.
    explicit Lent(std::vector<T>& home) : home_(home) { buffer_.swap(home_); }
    ~Lent() {
        // Emptied first, so no stale pointers go home. If a nested loan has returned a buffer of
        // capacity 32 meanwhile, an outer one of 8 is dropped.
        buffer_.clear();
        if (buffer_.capacity() > home_.capacity()) buffer_.swap(home_);
    }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
    std::vector<T>& operator*() { return buffer_; }
    std::vector<T>* operator->() { return &buffer_; }

private:
    std::vector<T>& home_;
    std::vector<T> buffer_;
};

}  // namespace

namespace {
// One a thread: the game services' workers each run an engine of their own.
thread_local Engine* current = nullptr;
}  // namespace

Engine::Engine()
    : routines_(time_),
      ui_(*this),
      services_(std::make_unique<MobileServices>(*this, Settings::Defaults())),
      previous_(current) {
    // Set after the services are constructed, so a call to Engine::Current from their constructor
    // would not find this engine. The one before is held in previous_ and put back by the
    // destructor.
    current = this;
    input_.SetCapture(services_.get());
    // A scene load is a point where progress must be on disk.
    AddBeforeSceneLoad([this] { prefs_.Flush(); });
}

Engine& Engine::Current() {
    if (!current) {
        Log("Engine::Current: no engine exists");
        std::abort();
    }
    return *current;
}

void Engine::SetServices(std::unique_ptr<MobileServices> services) {
    SwapServices(std::move(services));
}

std::unique_ptr<MobileServices> Engine::SwapServices(std::unique_ptr<MobileServices> services) {
    // A null is refused and the present services stay, since Frame calls them without a check.
    if (!services) return nullptr;
    std::swap(services_, services);
    // The capture must follow the swap: the old services now belong to the caller, who may free
    // them.
    input_.SetCapture(services_.get());
    return services;
}

namespace {
// Lock-free, so a signal handler may set it.
std::atomic<bool> quitAskedFromOutside{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

// The flag is shared by all engines of the process, and once raised it stays up.
void Engine::AskToQuitFromOutside() { quitAskedFromOutside.store(true); }

bool Engine::QuitAskedFromOutside() { return quitAskedFromOutside.load(); }

void Engine::SetScreen(const Screen& screen) {
    // The tap is told before the change, so it can still read the old screen from the engine.
    if (tap_) tap_->ScreenChanged(*this, screen);
    screen_ = screen;
}

void Engine::SetFocus(bool focused) {
    if (tap_) tap_->FocusChanged(*this, focused);
    focused_ = focused;
    audio_.SetPaused(!focused);
    if (!focused) prefs_.Flush();
}

Engine::~Engine() {
    // Every component hears OnDeactivate and OnDestroy, so static references are cleared
    // before the objects go.
    std::vector<SceneObject*> all;
    // Starting from the roots alone reaches each child once, through its parent.
    for (auto& o : objects_) {
        if (!o->parent_) CollectTree(*o, all);
    }
    DestroyNow(all);
    routines_.StopEverything();
    prefs_.Flush();
    // An engine destroyed while a newer one is current leaves that one in place.
    if (current == this) current = previous_;
}

void Engine::SetCapabilities(const Capabilities& capabilities) {
    capabilities_ = capabilities;
    input_.SetMobilePlatform(capabilities.mobile);
}

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
    // The growing id tells this object from an earlier one that had the same address.
    std::unique_ptr<SceneObject> owned(new SceneObject(*this, ++nextObjectId_, std::move(name)));
    SceneObject& o = *owned;
    // A parent on its way out would leave the child under freed memory.
    if (parent && parent->dying_) {
        Log("CreateObject: parent of " + o.name_ + " is gone; made a root object");
        parent = nullptr;
    }
    if (parent) {
        o.parent_ = parent;
        o.Touch();
        parent->children_.push_back(&o);
        o.activeInHierarchy_ = parent->activeInHierarchy_;
    }
    const Living living{&o, o.id_};
    // Kept sorted for the binary search in Resolve, while objects_ stays in creation order.
    alive_.insert(std::upper_bound(alive_.begin(), alive_.end(), living), living);
    objects_.push_back(std::move(owned));
    return o;
}

SceneObject& Engine::Instantiate(const Prefab& prefab) {
    return Instantiate(prefab, prefab.position, prefab.rotation);
}

SceneObject& Engine::Instantiate(const Prefab& prefab, Vec3 position, Quat rotation) {
    // Until EndBuild, attached components wait in pendingCreate_, so their OnCreate already finds
    // the root placed and the prefab complete.
    BeginBuild();
    SceneObject& root = CreateObject(prefab.name);
    root.SetLocalPosition(position);
    root.SetLocalRotation(rotation);
    if (prefab.build) prefab.build(root);
    EndBuild();
    return root;
}

void Engine::EndBuild() {
    // A prefab instantiated inside a scene's builder only brings the depth from 2 to 1; its
    // components wait for the scene's own EndBuild.
    if (--buildDepth_ > 0) return;
    Lent<Component*> batch(batchBuffer_);
    // The batch is taken out before its hooks run, because a hook may instantiate a prefab and
    // fill pendingCreate_ again.
    batch->swap(pendingCreate_);
    CreateHooks(*batch);
}

void Engine::OnComponentAttached(Component& component, bool frameStep, bool drawStep) {
    components_.push_back(&component);
    if (IsUiElement(component)) ++uiVersion_;
    if (frameStep) frameSteps_.push_back(&component);
    if (drawStep) drawSteps_.push_back(&component);
    unstarted_.push_back(&component);
    firstFramesDue_ = true;
    if (buildDepth_ > 0) {
        pendingCreate_.push_back(&component);
    } else {
        // Outside a build the component is a batch of one, and its OnCreate has run by the time
        // this returns.
        Component* const alone = &component;
        CreateHooks({&alone, 1});
    }
}

void Engine::CreateHooks(std::span<Component* const> batch) {
    // Every OnCreate of the batch runs before any OnActivate, so set-up code can find the
    // other objects of its scene or prefab.
    for (Component* c : batch) {
        if (c->destroyed_) continue;
        c->created_ = true;
        // RunFirstFrames passes over components not yet created, so it must be told to look again.
        firstFramesDue_ = true;
        c->OnCreate();
    }
    for (Component* c : batch) {
        // A hook of the first pass may have activated this object already; hookActive_ then
        // prevents a second OnActivate.
        if (c->destroyed_ || c->hookActive_ || !c->Object().ActiveInHierarchy()) continue;
        c->hookActive_ = true;
        c->OnActivate();
    }
}

void Engine::ActivationChanged(SceneObject& object, bool active) {
    // An inactive object's routines end before its components hear OnDeactivate.
    if (!active) routines_.StopAllOwnedBy(object);
    auto& comps = object.components_;
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->created_ || c->destroyed_ || c->hookActive_ == active) continue;
        // Recorded before the hook is called, so a change of activity from within the hook sees
        // the new state and does not repeat it.
        c->hookActive_ = active;
        if (active) {
            c->OnActivate();
        } else {
            c->OnDeactivate();
        }
    }
}

SceneObject* Engine::Resolve(ObjectHandle handle) const {
    if (handle.Empty()) return nullptr;
    // The probe's id of 0 comes before real ids, so the search lands on the entry for this
    // address. If object 7 is gone and object 12 now has its memory, a handle to 7 finds that
    // entry but fails on the id.
    auto at = std::lower_bound(alive_.begin(), alive_.end(), Living{handle.object_, 0});
    return at != alive_.end() && at->address == handle.object_ && at->id == handle.id_
               ? handle.object_
               : nullptr;
}

bool Engine::IsAlive(ObjectHandle handle) const { return Resolve(handle) != nullptr; }

size_t Engine::KeptObjectBlocks() { return KeptBlocks(sizeof(SceneObject)); }

SceneObject* Engine::FindObject(std::string_view name) const {
    for (const auto& o : objects_) {
        if (o->name_ == name && !o->dying_) return o.get();
    }
    return nullptr;
}

std::vector<SceneObject*> Engine::FindObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> found;
    for (const auto& o : objects_) {
        // Inactive objects are left out here, whereas FindObject returns them too.
        if (o->tag_ == tag && o->activeInHierarchy_) found.push_back(o.get());
    }
    return found;
}

void Engine::Destroy(SceneObject* object) { Destroy(object ? object->Handle() : ObjectHandle{}); }

void Engine::Destroy(ObjectHandle handle) {
    SceneObject* object = Resolve(handle);
    if (!object) {
        Log("Destroy: the object is already gone");
        return;
    }
    if (object->destroyRequested_) {
        Log("Destroy: " + object->name_ + " is already being destroyed");
        return;
    }
    MarkDestroyRequested(*object);
    destroyQueue_.push_back(handle);
}

// The whole subtree is marked though only its root is queued, so a later Destroy of a child is
// logged and ignored.
void Engine::MarkDestroyRequested(SceneObject& root) {
    root.destroyRequested_ = true;
    for (SceneObject* child : root.children_) MarkDestroyRequested(*child);
}

void Engine::CollectTree(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    for (SceneObject* child : root.children_) CollectTree(*child, out);
}

void Engine::CarryOutDestroys() {
    // OnDestroy hooks may queue further objects; the loop goes on until none are left, so they go
    // in the same frame.
    while (!destroyQueue_.empty()) {
        Lent<ObjectHandle> queued(queuedBuffer_);
        queued->swap(destroyQueue_);
        Lent<SceneObject*> doomed(doomedBuffer_);
        for (ObjectHandle h : *queued) {
            SceneObject* o = Resolve(h);
            if (o && !o->dying_) CollectTree(*o, *doomed);
        }
        DestroyNow(*doomed);
    }
}

void Engine::DestroyNow(std::vector<SceneObject*>& doomed) {
    if (doomed.empty()) return;
    ++uiVersion_;
    // The whole group is marked before a hook runs, so CreateObject already refuses each of them
    // as a parent.
    for (SceneObject* o : doomed) {
        o->dying_ = true;
        o->destroyRequested_ = true;
    }
    // Leaving: inactive first (hooks see an inactive object), then OnDeactivate, OnDestroy.
    Lent<SceneObject*> wasActive(wasActiveBuffer_);
    // Noted before the flag falls, as nothing would show afterwards who is owed an OnDeactivate.
    for (SceneObject* o : doomed) {
        if (o->activeInHierarchy_) wasActive->push_back(o);
        o->activeInHierarchy_ = false;
        routines_.StopAllOwnedBy(*o);
    }
    for (SceneObject* o : *wasActive) ActivationChanged(*o, false);
    for (SceneObject* o : doomed) {
        // Index loop: OnDestroy may add components, which are destroyed with the rest.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            c->destroyed_ = true;
            routines_.EndRoutinesOf(*c);
            // A component that never had its OnCreate gets no OnDestroy either.
            if (c->created_) c->OnDestroy();
        }
        tweens_.Kill(*o);
    }
    for (SceneObject* o : doomed) {
        SceneObject* p = o->parent_;
        // Only a living parent needs its child list mended; a dying one takes its list with it.
        if (p && !p->dying_) {
            EraseIf(p->children_, [o](SceneObject* s) { return s == o; });
        }
        auto at = std::lower_bound(alive_.begin(), alive_.end(), Living{o, 0});
        // From here on handles to the object resolve to null.
        if (at != alive_.end() && at->address == o) alive_.erase(at);
    }
    auto gone = [](Component* c) { return c->destroyed_; };
    // The lists are cleared of the dead while these still exist: the test reads destroyed_, which
    // would be freed memory after BuryDead.
    EraseIf(components_, gone);
    EraseIf(frameSteps_, gone);
    EraseIf(drawSteps_, gone);
    EraseIf(unstarted_, gone);
    EraseIf(pendingCreate_, gone);
    BuryDead();
}

void Engine::BuryDead() {
    // The dead go now, their memory kept for the next objects (SceneObject::operator new); the
    // living close up in place, in creation order.
    size_t kept = 0;
    for (std::unique_ptr<SceneObject>& o : objects_) {
        if (!o->dying_) {
            // With living, dead, living, the third object moves into slot 1, kept ends at 2 and
            // the erase below cuts the emptied tail.
            if (&objects_[kept] != &o) objects_[kept] = std::move(o);
            ++kept;
            continue;
        }
        // The components are destroyed while their object still exists, which leaves an empty list
        // whose storage can be reused.
        o->components_.clear();
        KeepSpareComponentList(o->components_);
        o.reset();
    }
    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(kept), objects_.end());
}

void Engine::KeepSpareComponentList(std::vector<std::unique_ptr<Component>>& list) {
    // As many as the road and its tiles give back between two of their spawns, and a few more;
    // a scene's unload gives back far more, which go with their objects.
    constexpr size_t kSpareLists = 64;
    if (list.capacity() == 0) return;
    if (spareComponentLists_.capacity() == 0) spareComponentLists_.reserve(kSpareLists);
    // When the store is full the list stays with its object and is freed with it.
    if (spareComponentLists_.size() == kSpareLists) return;
    spareComponentLists_.push_back(std::move(list));
}

void Engine::TakeSpareComponentList(std::vector<std::unique_ptr<Component>>& list) {
    // A list that already has storage keeps it, since the swap would drop that into the spare
    // about to be popped.
    if (spareComponentLists_.empty() || list.capacity() != 0) return;
    list.swap(spareComponentLists_.back());
    spareComponentLists_.pop_back();
}

void Engine::RegisterScene(int index, SceneBuilder builder) { scenes_[index] = std::move(builder); }

void Engine::LoadSceneAsync(int index) {
    if (!HasScene(index)) {
        Log("LoadSceneAsync: no scene with build index " + std::to_string(index));
        return;
    }
    // Only noted here and carried out by CompleteSceneLoad in a coming frame; a second request
    // before then replaces the first.
    pendingScene_ = index;
}

void Engine::AddBeforeSceneLoad(std::function<void()> listener) {
    beforeSceneLoad_.push_back(std::move(listener));
}

void Engine::CompleteSceneLoad() {
    if (pendingScene_ < 0) return;
    int index = pendingScene_;
    // Cleared before listeners and builder run, so a load they ask for is kept for the next frame.
    pendingScene_ = -1;
    for (auto& listener : beforeSceneLoad_) listener();
    UnloadScene();
    // Reset between the old scene's last hooks and the new builder, so neither scene's look leaks
    // into the other.
    look_ = SceneLook{};
    activeScene_ = index;
    if (tap_) tap_->SceneBuilding(*this, index);
    BeginBuild();
    scenes_[index](*this);
    EndBuild();
}

void Engine::UnloadScene() {
    Lent<SceneObject*> doomed(doomedBuffer_);
    for (auto& o : objects_) {
        // Only a root's keep_ counts: it saves or gives up the whole tree below it.
        if (!o->parent_ && !o->keep_) CollectTree(*o, *doomed);
    }
    DestroyNow(*doomed);
}

void Engine::PostCallback(std::function<void()> callback) {
    callbacks_.push_back(std::move(callback));
}

void Engine::RunFirstFrames() {
    // Components on inactive objects wait here for as long as those stay inactive; nothing
    // they wait for has changed since the last look.
    if (!firstFramesDue_) return;
    // Lowered before the loop, so a component attached by an OnFirstFrame raises it again and is
    // looked at next frame.
    firstFramesDue_ = false;
    size_t count = unstarted_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = unstarted_[i];
        if (c->destroyed_ || !c->created_ || c->started_) continue;
        if (!c->Object().ActiveInHierarchy()) continue;
        c->started_ = true;
        c->OnFirstFrame();
    }
    EraseIf(unstarted_, [](Component* c) { return c->started_ || c->destroyed_; });
}

void Engine::RunFrameSteps() {
    // Fixed before the loop, so components added by an OnFrame wait a frame; the index stays good
    // if the vector reallocates.
    size_t count = frameSteps_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = frameSteps_[i];
        // Requiring started_ keeps OnFrame from coming before OnFirstFrame.
        if (c->destroyed_ || !c->started_ || !c->Object().ActiveInHierarchy()) continue;
        c->OnFrame();
    }
}

void Engine::PrepareDraw() {
    const size_t count = drawSteps_.size();  // one added meanwhile waits for the next frame
    for (size_t i = 0; i < count; ++i) {
        Component* c = drawSteps_[i];
        if (c->destroyed_ || !c->started_ || !c->Object().ActiveInHierarchy()) continue;
        c->OnBeforeDraw();
    }
    ui_.TrackPopIns();
}

namespace {

void BuildDrawList(Engine& engine, const TextMetrics& metrics, bool settled, DrawList& list) {
    list.Clear();
    // A window of zero width or height counts as one pixel, which keeps divisions by the size
    // possible.
    list.screenWidth = std::max(1, engine.screen().width);
    list.screenHeight = std::max(1, engine.screen().height);
    BuildSceneDraw(engine, list);
    BuildUiDraw(engine, settled, list);
    BuildServiceDraw(engine, metrics, list);
}

}  // namespace

// The returned list is the engine's own and is overwritten by the next call to this or to
// SettledDrawList.
const DrawList& Engine::PrepareDraw(const TextMetrics& metrics) {
    PrepareDraw();
    BuildDrawList(*this, metrics, false, drawList_);
    return drawList_;
}

// Runs no OnBeforeDraw hooks and tracks no pop-ins, so it rebuilds the picture without moving the
// game on.
const DrawList& Engine::SettledDrawList(const TextMetrics& metrics) {
    BuildDrawList(*this, metrics, true, drawList_);
    return drawList_;
}

void Engine::DeliverCallbacks() {
    // Swapping keeps both buffers' capacity; callbacks posted now wait for the next frame.
    delivering_.swap(callbacks_);
    for (auto& callback : delivering_) callback();
    // Emptied so that the next swap hands callbacks_ a blank buffer; otherwise these callbacks
    // would run again.
    delivering_.clear();
}

void Engine::Redraw() {
    if (renderer_) renderer_->DrawFrame(*this);
}

void Engine::Frame(float realDeltaTime, bool draw) {
    if (tap_) tap_->BeforeFrame(*this);
    time_.BeginFrame(realDeltaTime);
    // Loaded before input and first frames, so a new scene gets a whole frame from the start.
    CompleteSceneLoad();
    input_.Sample();
    ui_.Dispatch(input_);
    // The UI is offered the back press first, and one it answers is taken from the input before
    // components run.
    if (input_.BackReleased() && ui_.AnswerBack()) input_.TakeBack();
    RunFirstFrames();
    RunFrameSteps();
    routines_.ResumeTimed();
    tweens_.Advance(time_.DeltaTime());
    physics_.DetectTriggers();
    // Services and audio go by unscaled time and so keep running when game time is slowed or
    // stopped, unlike the tweens above.
    services_->Advance(time_.UnscaledDeltaTime());
    DeliverCallbacks();
    audio_.Advance(time_.UnscaledDeltaTime());
    // Routines waiting for the end of a frame force a draw even when none was asked for.
    if (renderer_ && (draw || routines_.EndOfFrameDue())) renderer_->DrawFrame(*this);
    routines_.ResumeEndOfFrame();
    // Last of the engine's own steps, so an object destroyed during the frame stays in memory for
    // the steps above that still point to it.
    CarryOutDestroys();
    if (tap_) tap_->AfterFrame(*this);
}

}  // namespace engine
