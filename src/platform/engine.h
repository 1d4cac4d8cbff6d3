// The engine: every service, the scene objects, scene loading and the frame loop.
//
// One frame, in this order:
//   1. a scene load asked for in an earlier frame completes (old objects go, the new scene
//      is built);
//   2. input is sampled and UI clicks, scroll-bar changes and the back key (a panel's close) are
//      dispatched;
//   3. OnFirstFrame of components not yet started, in creation order;
//   4. OnFrame of active components, in creation order;
//   5. timed routines whose waits are over resume, in the order they were started;
//   6. tweens advance by the scaled frame time, in creation order;
//   7. trigger entries are detected and OnTriggerEnter is called;
//   8. the platform's packages advance on real time and their callbacks are delivered
//      (advertisements, game services, alerts); then the sound: the audio model's clock
//      stops clips that played out, and the output takes the sources' volumes and pans;
//   9. the frame is drawn (when a renderer is attached) and end-of-frame waits resume;
//  10. deferred destroys are carried out.
// A backend drives Frame() (a loop on desktop, the browser's frame callback on the web);
// the engine never calls back into a backend except through the contracts below.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/draw_list.h"
#include "platform/input.h"
#include "platform/mobile_services.h"
#include "platform/outside.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/push.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/visual.h"

namespace engine {

class Engine;

// What the platform under the engine can do; game code asks instead of testing for a
// platform by name.
struct Capabilities {
    bool mobile = false;      // a phone or tablet: touch input, the first touch is the pointer
    bool display = false;     // frames are shown to a player
    bool audio = false;       // sounds are heard
    bool shareFiles = false;  // pictures can be shared through the system
};

struct Screen {
    int width = 720;  // pixels
    int height = 1280;
    float pixelRatio = 1.0f;  // pixels per CSS pixel
};

// Pixels per CSS pixel, a screen that says nothing sensible counting as 1: what a drag is
// measured by, so the same finger travel steers the same on every screen.
inline float CssPixelRatio(const Screen& screen) {
    return screen.pixelRatio > 0.0f && screen.pixelRatio <= 16.0f ? screen.pixelRatio : 1.0f;
}

// Contract of a renderer: draw the frame's draw list (Engine::PrepareDraw) and read the drawn
// frame back. A renderer may keep the picture it showed when the list is the one it drew last.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void DrawFrame(Engine& engine) = 0;
    virtual Picture ReadFrame() = 0;
    // True when a DrawFrame since the last call put a new picture on the screen; false while
    // the screen still shows the picture it showed (nothing to present).
    virtual bool TakeNewPicture() { return true; }
    // The screen lost its picture (uncovered, redrawn by the system): the next DrawFrame draws
    // and shows it again even when nothing on it changed.
    virtual void Invalidate() {}
    // The last frame's scene drawn again with every drawing-only animation at its end, and read
    // back (what the screen is showing on its way to): a shared picture shows the screen whole.
    // The screen keeps the frame it has.
    virtual Picture ReadSettledFrame(Engine& engine) {
        (void)engine;
        return ReadFrame();
    }
};

using SceneBuilder = std::function<void(Engine&)>;

// Sees what reaches the game from outside it, where the engine takes it in: a run's recorder
// keeps it, a replay feeds it back (platform/run_tape.h). One at a time.
class FrameTap {
public:
    virtual ~FrameTap() = default;
    // As a frame begins, before any of its steps: what is queued is this frame's input.
    virtual void BeforeFrame(Engine& engine) = 0;
    // In step 1, once the old scene has gone and before the new one is built.
    virtual void SceneBuilding(Engine& engine, int index) = 0;
    // As the frame ends, after its destroys.
    virtual void AfterFrame(Engine& engine) = 0;
    // Between frames, as they happen (before they take effect).
    virtual void FocusChanged(Engine& engine, bool focused) = 0;
    virtual void ScreenChanged(Engine& engine, const Screen& screen) = 0;
    virtual void Outside(Engine& engine, const OutsideEvent& event) = 0;
};

class Engine {
public:
    Engine();
    ~Engine();
    // The engine constructed last on this thread that still lives: how static game code (the
    // progress accessors) reaches the store and the services.
    static Engine& Current();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    RoutineScheduler& routines() { return routines_; }
    Tweens& tweens() { return tweens_; }
    Physics& physics() { return physics_; }
    const Physics& physics() const { return physics_; }
    Ui& ui() { return ui_; }
    const Ui& ui() const { return ui_; }
    Audio& audio() { return audio_; }
    // The engine's own generator (integer ranges exclude the upper bound).
    Random& random() { return random_; }
    SceneLook& look() { return look_; }
    // The preference store; in memory until the platform opens a backend.
    PrefStore& prefs() { return prefs_; }
    MobileServices& services() { return *services_; }
    const MobileServices& services() const { return *services_; }
    // Replaces the local services (a data directory, a record file, other settings).
    void SetServices(std::unique_ptr<MobileServices> services);
    // The same, handing the old services back (a watched replay lends the game its own).
    std::unique_ptr<MobileServices> SwapServices(std::unique_ptr<MobileServices> services);
    const Settings& settings() const { return services_->GetSettings(); }
    Push& push() { return push_; }

    const Capabilities& capabilities() const { return capabilities_; }
    void SetCapabilities(const Capabilities& capabilities);
    const Screen& screen() const { return screen_; }
    void SetScreen(const Screen& screen);
    void SetRenderer(Renderer* renderer) { renderer_ = renderer; }
    Renderer* GetRenderer() const { return renderer_; }
    // The window or page lost or regained focus (or the app was paused): losing it commits
    // the store to disk and pauses the sound; regaining it resumes the sound.
    void SetFocus(bool focused);
    bool HasFocus() const { return focused_; }

    // Objects. A new object's hooks run once the scene or prefab that builds it is complete;
    // one made outside any build gets them at once.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // At the prefab's own position and rotation, or at the ones given.
    SceneObject& Instantiate(const Prefab& prefab);
    SceneObject& Instantiate(const Prefab& prefab, Vec3 position, Quat rotation);
    // Deferred to the end of the frame, with the whole subtree. Twice, or through the handle of
    // an object that is gone, is a no-op with a log line. A destroyed object's memory goes to
    // the objects made after it: a pointer kept past its object's end may point at another, so
    // what may outlive its object holds a handle (SceneObject::Handle).
    void Destroy(SceneObject* object);
    void Destroy(ObjectHandle handle);
    // Whether the handle's object lives (until its destroy is carried out), found by its
    // address and id without reading it.
    bool IsAlive(ObjectHandle handle) const;
    // The handle's object, or nullptr once it is gone.
    SceneObject* Resolve(ObjectHandle handle) const;
    // In creation order, children included; each of them alive.
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }
    // Blocks of an object's size kept on this thread for the objects to come, a destroyed
    // object's among them: as many as the most that were ever freed and not yet taken again,
    // so the dead of a long run do not pile up.
    static size_t KeptObjectBlocks();
    // The first object (in creation order) with the name, active or not.
    SceneObject* FindObject(std::string_view name) const;
    // Active objects with the tag, in creation order.
    std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
    // The first component of the type, in creation order, on an active object unless asked.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;

    // Scenes, by build index.
    void RegisterScene(int index, SceneBuilder builder);
    bool HasScene(int index) const { return scenes_.count(index) != 0; }
    // The replacement happens at the start of the next frame; the rest of this frame runs on
    // in the old scene. An unknown index is a no-op with a log line.
    void LoadSceneAsync(int index);
    // -1 until the first scene is built.
    int ActiveSceneIndex() const { return activeScene_; }
    int PendingSceneIndex() const { return pendingScene_; }
    // Grows whenever a UI element is made, a pop-in element becomes active or inactive in the
    // hierarchy, or objects are destroyed: the pass that finds which pop-ins show can be skipped
    // while it stays the same.
    uint64_t UiVersion() const { return uiVersion_; }
    // Runs just before a scene is replaced (stores flush their writes here).
    void AddBeforeSceneLoad(std::function<void()> listener);

    // What sees the outside input (null for none); the tap must outlive its time here.
    void SetTap(FrameTap* tap) { tap_ = tap; }
    FrameTap* Tap() const { return tap_; }

    // Package callbacks, delivered in order in step 8 of the next frame that reaches it.
    void PostCallback(std::function<void()> callback);

    // One frame of `realDeltaTime` seconds. A step left undrawn (a window running several per
    // shown frame draws only the last) is still drawn when a routine waits for its end, so that
    // what it reads of the frame is this frame.
    void Frame(float realDeltaTime, bool draw = true);
    // Draws the latest state again without stepping (a display faster than the simulation).
    void Redraw();
    // Drawing only: OnBeforeDraw of the started components of active objects, in creation
    // order, and the pop-ins that start with this drawn frame.
    void PrepareDraw();
    // The same, then the frame's draw list: the scene through its first active camera, the
    // canvases by sort order and the services' screens over them, text measured by `metrics`
    // (the renderer's font). A renderer calls it before it draws a frame.
    const DrawList& PrepareDraw(const TextMetrics& metrics);
    // The list of the frame again with every pop-in and count-up at its end (the shared
    // picture), without running the drawing hooks.
    const DrawList& SettledDrawList(const TextMetrics& metrics);

    // Ends the frame loop after this frame; the backend then flushes the store.
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_ || QuitAskedFromOutside(); }
    // Asks every engine to quit as Quit does, from outside the game (the system asking the
    // program to end); safe in a signal handler.
    static void AskToQuitFromOutside();
    static bool QuitAskedFromOutside();

private:
    friend class SceneObject;
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();
    void OnComponentAttached(Component& component, bool frameStep, bool drawStep);
    void CreateHooks(std::span<Component* const> batch);
    void ActivationChanged(SceneObject& object, bool active);
    void CompleteSceneLoad();
    void UnloadScene();
    void RunFirstFrames();
    void RunFrameSteps();
    void DeliverCallbacks();
    void CarryOutDestroys();
    void DestroyNow(std::vector<SceneObject*>& doomed);
    void BuryDead();
    // A buried object's emptied list of components, kept for an object made later to take.
    void KeepSpareComponentList(std::vector<std::unique_ptr<Component>>& list);
    void TakeSpareComponentList(std::vector<std::unique_ptr<Component>>& list);
    static void CollectTree(SceneObject& root, std::vector<SceneObject*>& out);
    static void MarkDestroyRequested(SceneObject& root);

    Time time_;
    Input input_;
    RoutineScheduler routines_;
    Tweens tweens_;
    Physics physics_;
    Ui ui_;
    Audio audio_;
    Random random_;
    SceneLook look_;
    PrefStore prefs_;
    Push push_;
    std::unique_ptr<MobileServices> services_;
    Engine* previous_ = nullptr;  // the engine that was current before this one
    bool focused_ = true;
    Capabilities capabilities_;
    Screen screen_;
    Renderer* renderer_ = nullptr;
    FrameTap* tap_ = nullptr;
    DrawList drawList_;

    std::vector<std::unique_ptr<SceneObject>> objects_;
    // The living, by address with their ids: a handle is looked up by binary search and its
    // id compared, so one whose object is gone reads as dead even when a newer object took
    // the memory. One buffer, so that making and destroying objects in steady play allocates
    // nothing.
    struct Living {
        const SceneObject* address;
        uint64_t id;
        bool operator<(const Living& other) const { return address < other.address; }
    };
    std::vector<Living> alive_;
    std::vector<Component*> components_;  // creation order
    std::vector<Component*> frameSteps_;  // those with OnFrame, creation order
    std::vector<Component*> drawSteps_;   // those with OnBeforeDraw, creation order
    std::vector<Component*> unstarted_;   // waiting for OnFirstFrame
    // Set when a component of unstarted_ may have become ready (attached, created, or its
    // object became active while it waited): only then is the list looked through again.
    bool firstFramesDue_ = false;
    uint64_t uiVersion_ = 0;
    std::vector<Component*> pendingCreate_;  // built, hooks not yet run
    // Held by handle: an object queued may be gone with another's subtree before its turn.
    std::vector<ObjectHandle> destroyQueue_;
    // Buffers lent to each destroy and build and handed back, so that they keep their capacity.
    std::vector<ObjectHandle> queuedBuffer_;
    std::vector<SceneObject*> doomedBuffer_;
    std::vector<SceneObject*> wasActiveBuffer_;
    std::vector<Component*> batchBuffer_;
    std::vector<std::vector<std::unique_ptr<Component>>> spareComponentLists_;
    int buildDepth_ = 0;
    uint64_t nextObjectId_ = 0;

    std::map<int, SceneBuilder> scenes_;
    int activeScene_ = -1;
    int pendingScene_ = -1;
    std::vector<std::function<void()>> beforeSceneLoad_;

    std::vector<std::function<void()>> callbacks_;
    std::vector<std::function<void()>> delivering_;
    bool quitRequested_ = false;
};

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
    for (Component* c : components_) {
        if (c->destroyed_) continue;
        if (!includeInactive && !c->Object().ActiveInHierarchy()) continue;
        if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
}

}  // namespace engine
