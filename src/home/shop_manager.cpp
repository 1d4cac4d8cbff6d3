// The key shop's choice and payments.
#include "home/shop_manager.h"

#include <cstdint>
#include <limits>
#include <string>

#include "home/main_screen_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/mobile_services.h"
#include "platform/prefs.h"
#include "progress/stored_keys.h"
#include "progress/util.h"

// Sells keys for diamonds in two steps. BuyKeyByDiamond checks the item and the price, captures
// both balances and the chosen index, and opens the pre-buy panel; then either the panel's buy
// button or the rewarded advertisement finishes through Pay, which works from those captured
// values. The order therefore matters: a payment relies on the choice made before it. The home
// screen is used only for the click sound and the balance texts, so a purchase is still stored
// when there is none.
thread_local ShopManager* ShopManager::ShopMangerRef = nullptr;

namespace {

using Marvolt::Skelda::MainScreenManager;
using Marvolt::Skelda::Util;
namespace Keys = Marvolt::Skelda::StoredKeys;

// `call` names the skipped action in the log. The result may be null, so callers test it before
// use.
MainScreenManager* Home(const char* call) {
    MainScreenManager* home = MainScreenManager::mainScreenManagerRef;
    if (!home) engine::Log(std::string("ShopManager: no home screen for ") + call);
    return home;
}

void PlayClick() {
    if (MainScreenManager* home = Home("PlayButtonClick")) home->PlayButtonClick();
}

// a - b held at the 32-bit limits, so a damaged price can never wrap the balance.
int32_t SaturatingSubtract(int32_t a, int32_t b) {
    // The subtraction is done in 64 bits because the 32-bit one could overflow before any test.
    // With a = 0 and b = -2147483648 the difference is 2147483648, which is held at 2147483647.
    const int64_t d = static_cast<int64_t>(a) - b;
    if (d > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (d < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

std::string AddedText(int32_t keys) {
    return "+" + std::to_string(keys) + " Key Added Successfull";
}

}  // namespace

void ShopManager::OnCreate() {
    ShopMangerRef = this;
    adRewards_.Add(Marvolt::Skelda::AdRequest::ShopDoubleKeys,
                   [this](engine::Component&) { ReturnFromRewardAdX2Key(); });
}

void ShopManager::OnDestroy() {
    if (ShopMangerRef == this) ShopMangerRef = nullptr;
    adRewards_.Clear();
}

void ShopManager::BuyKeyByDiamond(int Index) {
    if (!IsItem(Index)) {  // a control outside the item table would read past it
        engine::Log("ShopManager: no shop item " + std::to_string(Index));
        return;
    }
    PlayClick();
    TotalDiamond = Util::GetDiamond();
    TotalKeys = Util::GetKey();
    const size_t item = static_cast<size_t>(Index);
    // A balance equal to the price is enough: with a price of 100, 100 diamonds open the panel,
    // while 99 only write the log line and leave `index` as it was.
    if (TotalDiamond < PriceList[item]) {
        engine::Log("ShopManager: " + std::to_string(TotalDiamond) + " diamonds, item " +
                    std::to_string(Index) + " costs " + std::to_string(PriceList[item]));
        return;
    }
    index = Index;
    if (ShopItemTitle) {
        ShopItemTitle->text = "Add +" + std::to_string(QuantityList[item]) + " Key use for Relive";
    }
    if (ShopImage) ShopImage->sprite = "Button/chavi 1";
    ShowPreBuyPanel(true);
}

void ShopManager::BuyKeyFinalByDiamond() {
    PlayClick();
    // Must come before the table is read: `index` was checked when the item was chosen, but the
    // tables are public and may have changed since.
    if (!HasChosenItem()) return;
    const int32_t keys = QuantityList[static_cast<size_t>(index)];
    Pay(keys);
    engine::Log(AddedText(keys));
}

void ShopManager::ReturnFromRewardAdX2Key() {
    if (!HasChosenItem()) return;
    // Only the keys are doubled, and Pay charges the normal price: an item of 5 keys gives 10. The
    // multiplication saturates, so a huge quantity cannot wrap to a negative one.
    Pay(Util::SaturatingMultiply(QuantityList[static_cast<size_t>(index)], 2));
}

void ShopManager::closePreBuyPanel() { ShowPreBuyPanel(false); }

void ShopManager::Pay(int32_t keys) {
    engine::PrefStore& prefs = GetEngine().prefs();
    const int32_t price = PriceList[static_cast<size_t>(index)];
    // With 120 diamonds and 3 keys captured, a price of 100 and 5 keys bought, this stores 20
    // diamonds and 8 keys.
    prefs.Set(Keys::Diamond, SaturatingSubtract(TotalDiamond, price));
    prefs.Set(Keys::Key, Util::SaturatingAdd(TotalKeys, keys));
    prefs.Save();
    // Follows the two Set calls because the home screen rereads the stored balances for its texts.
    if (MainScreenManager* home = Home("UpdateDiamondKeyText")) home->UpdateDiamondKeyText();
    GetEngine().services().ShowToast(AddedText(keys), engine::ToastLength::Short);
    ShowPreBuyPanel(false);
}

// An item table emptied or shortened after the choice leaves nothing to pay.
bool ShopManager::HasChosenItem() const {
    if (IsItem(index)) return true;
    engine::Log("ShopManager: no shop item " + std::to_string(index) + " to pay");
    return false;
}

bool ShopManager::IsItem(int Index) const {
    // Both tables are tested because they are separate vectors that can differ in length: with 4
    // prices and 3 quantities, item 3 is refused although it has a price.
    return Index >= 0 && static_cast<size_t>(Index) < PriceList.size() &&
           static_cast<size_t>(Index) < QuantityList.size();
}

void ShopManager::ShowPreBuyPanel(bool show) {
    if (PreBuyPanel) PreBuyPanel->SetActive(show);
}
