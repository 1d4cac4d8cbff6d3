// The home gift box as the home screen sees it: the box, a screen above the home screen, is the
// current one while it lives, so opening the gift panel readies it.
#pragma once

#include "progress/current_one.h"

namespace Marvolt::Skelda {

class HomeGiftBox : public CurrentOne<HomeGiftBox> {
public:
    // Picks the gift to show and the view that shows it.
    virtual void PrepareGift() = 0;

protected:
    ~HomeGiftBox() = default;
};

}  // namespace Marvolt::Skelda
