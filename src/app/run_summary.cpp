// Watching a run for its summary: the run controller's counts, the gift box once counted, the
// result screen's stars.
#include "app/run_summary.h"

#include <algorithm>
#include <sstream>

#include "gifts/giftmanager_for_level.h"
#include "progress/util.h"
#include "run/game_manager.h"

namespace ivorela {
namespace {

using Marvolt::Skelda::GameManager;

// Gathers a run's figures frame by frame and prints them as one line. Observe copies the
// controller's counts into seen_ and compares two flags with their values at the previous call, so
// a change that comes and goes between calls is missed. Once the result screen shows, everything
// but the balances is frozen. Fill then copies the figures out.
int Stars(const GameManager& gm) {
    int stars = 0;
    for (const engine::UiImage* star : {gm.BaseImage1, gm.BaseImage2, gm.BaseImage3}) {
        if (star->Object().ActiveInHierarchy()) ++stars;
    }
    return stars;
}

// The box's gift once it is open and its count-up is done.
void SeeGift(const GameManager& gm, std::string& gift) {
    const GIftManagerForLevel* box = GIftManagerForLevel::giftManagerForLevelRef;
    // Until these tests pass, gift keeps its earlier text, which starts as "none".
    if (!box || !gm.GiftScreenCanvas->ActiveInHierarchy()) return;
    if (box->openBtn || !box->OpenBtn->ActiveInHierarchy()) return;
    std::ostringstream text;
    text << "kind " << box->GiftType << " (" << box->GiftDiamond << " diamonds, " << box->GiftKey
         << " keys)";
    gift = text.str();
}

}  // namespace

std::string DemoSummary::Line() const {
    std::ostringstream line;
    line << "level " << level << ": " << frames << " frames, score " << score << ", diamonds "
         << diamonds << ", keys " << keys << ", highest boost stage " << highestBoostStage
         << ", power jumps " << powerJumps << ", relives " << relives << ", gift " << gift
         << ", stars " << stars << ", balances " << balanceDiamonds << " diamonds and "
         << balanceKeys << " keys, ended: " << ended;
    return line.str();
}

void RunObserver::Observe(engine::Engine&) {
    // Read ahead of the early return, so the balances are still followed when no level is loaded
    // or the result has shown.
    seen_.balanceDiamonds = Marvolt::Skelda::Util::GetDiamond();
    seen_.balanceKeys = Marvolt::Skelda::Util::GetKey();
    const GameManager* gm = GameManager::gameManagerRef;
    if (!gm || sawResult_) return;
    // Counts the change from false to true: off, on, on, off, on makes two power jumps.
    if (gm->JumpPower && !wasPowered_) ++seen_.powerJumps;
    wasPowered_ = gm->JumpPower;
    // Here the change from true to false counts: a game that was over and goes on is one relive.
    if (wasOver_ && !gm->isGameOver) ++seen_.relives;
    wasOver_ = gm->isGameOver;
    seen_.highestBoostStage = std::max(seen_.highestBoostStage, gm->BoostMode);
    seen_.score = gm->point;
    seen_.diamonds = gm->diamond;
    seen_.keys = gm->key;
    SeeGift(*gm, seen_.gift);
    if (gm->OutScreenCan->ActiveInHierarchy()) {
        seen_.stars = Stars(*gm);
        sawResult_ = true;
    }
}

void RunObserver::Fill(DemoSummary& summary) const {
    // Saved first, because the assignment overwrites level, frames and ended with seen_'s unset
    // ones.
    const DemoSummary keep = summary;
    summary = seen_;
    summary.level = keep.level;
    summary.frames = keep.frames;
    summary.ended = keep.ended;
}

}  // namespace ivorela
