// The key shop of the home screen: diamonds for keys, through a pre-buy panel that pays the
// chosen item as it is or, after a rewarded advertisement, with twice its keys.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene.h"
#include "platform/ui.h"
#include "progress/ad_rewards.h"

class ShopManager : public engine::Component {
public:
    // The shop of the loaded home scene, for the advertisement dispatcher; null once gone.
    static thread_local ShopManager* ShopMangerRef;

    std::vector<int32_t> PriceList;     // diamonds per item
    std::vector<int32_t> QuantityList;  // keys per item, same index as its price
    engine::SceneObject* PreBuyPanel = nullptr;
    engine::UiText* ShopItemTitle = nullptr;
    engine::UiImage* ShopImage = nullptr;

    // The balances when the item was chosen, and the item chosen last that was affordable.
    int32_t TotalDiamond = 0;
    int32_t TotalKeys = 0;
    int32_t index = 0;

    void OnCreate() override;
    void OnDestroy() override;

    void BuyKeyByDiamond(int Index);
    void BuyKeyFinalByDiamond();
    // The rewarded advertisement of the pre-buy panel was watched: twice the keys, same price.
    void ReturnFromRewardAdX2Key();
    void closePreBuyPanel();

private:
    // Stores the captured balances less the price plus `keys`, and closes the pre-buy panel.
    void Pay(int32_t keys);
    bool HasChosenItem() const;
    bool IsItem(int Index) const;
    void ShowPreBuyPanel(bool show);

    Marvolt::Skelda::AdRewardHandlers adRewards_;
};
