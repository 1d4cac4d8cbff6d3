// What a level's run is made of, for its record: the controller's state, the ball, the camera,
// the tiles, the balances and both generators.
#include "replay/level_witness.h"

#include <algorithm>
#include <cstring>

#include "platform/engine.h"
#include "progress/levels.h"
#include "progress/util.h"
#include "run/game_manager.h"

namespace replay {
namespace {

using Marvolt::Skelda::GameManager;
using Marvolt::Skelda::Util;

// FNV-1a over the bits of each value, in a fixed order.
class Hash {
public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        // The unsigned product wraps modulo 2^32, as the hash intends. Each step feeds on the
        // last, so the same values in another order give another result.
        for (size_t i = 0; i < size; ++i) value_ = (value_ ^ p[i]) * 16777619u;
    }
    // Hashes the object's own bytes, so 0.0f and -0.0f count as different. Padding bytes would
    // have no fixed value, so a struct needs its own overload that adds it member by member, as
    // the two below do; a non-template overload wins over this one.
    template <class T>
    void Add(T v) {
        Bytes(&v, sizeof v);
    }
    void Add(engine::Vec3 v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const engine::RandomState& s) {
        for (uint64_t w : s.words) Add(w);
    }
    // A missing object counts as inactive, and in Position as standing at the origin, so either
    // way the same number of bytes is hashed.
    void Active(const engine::SceneObject* o) { Add(o && o->ActiveInHierarchy()); }
    void Position(const engine::SceneObject* o) { Add(o ? o->WorldPosition() : engine::Vec3{}); }
    uint32_t Value() const { return value_; }

private:
    uint32_t value_ = 2166136261u;
};

// The order of these lists is part of the checksum: moving, adding or dropping an entry changes
// the result for an unchanged run. Each braced list must hold a single type, so a field that
// changes type has to move to the matching loop.
void AddRun(Hash& h, const GameManager& gm) {
    for (int v :
         {gm.point, gm.diamond, gm.key, gm.BoostMode, gm.LocalBoostMode, gm.RandomChangBoostPoint,
          gm.RandomChangBoostPoint2, gm.RandomChangBoostPoint3, gm.RandomChangBoostPoint4,
          gm.spawnPlatformCount, gm.UseKey, gm.JumpCount, gm.TempCount}) {
        h.Add(v);
    }
    for (float v : {gm.speedBounceInSeconds, gm.boostHighSpeed, gm.boostLowSpeed,
                    gm.swipeSensibility, gm.posZTarget, gm.ExtraBallDistance, gm.TileposZTarget,
                    gm.currCountdownValue, gm.pressX}) {
        h.Add(v);
    }
    for (bool v : {gm.gameStart, gm.gameIsStarted, gm.isGameOver, gm.SpeedBoolLow, gm.SpeedBoolHigh,
                   gm.JumpPower, gm.BoolMinusKeyPanel, gm.BoolAdCountDownPanel, gm.ReLivee,
                   gm.JumpPower2, gm.firstPlay}) {
        h.Add(v);
    }
    h.Position(gm.playerParent);
    h.Position(gm.playerSphere);
    h.Position(gm.camGame ? &gm.camGame->Object() : nullptr);
    for (const engine::SceneObject* o :
         {gm.PausePanel, gm.PreOutScreenCanvas, gm.MinusKeyPanel, gm.AdCOuntDownPanel,
          gm.GiftScreenCanvas, gm.OutScreenCan}) {
        h.Active(o);
    }
}

}  // namespace

int LevelCount() { return Marvolt::Skelda::kLevelCount; }

bool LevelWitness::IsRun(int sceneIndex) const { return Marvolt::Skelda::IsLevel(sceneIndex); }

engine::Random& LevelWitness::GameRandom() { return Util::Generator(); }

// The reset matters most for highestBoostStage, which Observe only ever raises: a stage from an
// earlier run would otherwise carry over.
void LevelWitness::Begin() { claim_ = {}; }

// Score, diamonds and keys follow the latest state, while the boost stage keeps its peak: stages
// 1, 3, 2 leave 3. Without a game manager the last claim stands, so the result outlives the
// manager.
void LevelWitness::Observe(engine::Engine&) {
    const GameManager* gm = GameManager::gameManagerRef;
    if (!gm) return;
    claim_.score = gm->point;
    claim_.diamonds = gm->diamond;
    claim_.keys = gm->key;
    claim_.highestBoostStage = std::max(claim_.highestBoostStage, gm->BoostMode);
}

// The run ends when the manager reports it left or when the result screen is showing; with no
// manager it is not over.
bool LevelWitness::Over(engine::Engine&) const {
    const GameManager* gm = GameManager::gameManagerRef;
    return gm && (gm->LeftRun() || (gm->OutScreenCan && gm->OutScreenCan->ActiveInHierarchy()));
}

// Tiles are hashed in the order the engine returns them, so that order has to repeat as well.
// Including both generator states makes an extra or missing random draw show up at once, even
// before it alters anything visible.
uint32_t LevelWitness::Checksum(engine::Engine& engine) const {
    Hash h;
    if (const GameManager* gm = GameManager::gameManagerRef) AddRun(h, *gm);
    for (const engine::SceneObject* tile : engine.FindObjectsWithTag("Plateform")) h.Position(tile);
    h.Add(engine.time().TimeScale());
    h.Add(engine.random().State());
    h.Add(Util::Generator().State());
    h.Add(Util::GetDiamond());
    h.Add(Util::GetKey());
    return h.Value();
}

}  // namespace replay
