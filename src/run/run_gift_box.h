// The in-run gift box as the run sees it: the box, a screen above the run, is the current one
// while it lives, so the run's end hands it the gift the run earned.
#pragma once

#include "progress/current_one.h"

namespace Marvolt::Skelda {

class RunGiftBox : public CurrentOne<RunGiftBox> {
public:
    // The run's gift: kinds 1 to 3 bring their amounts, any other kind keeps the last ones.
    virtual void ShowGift(int GiftType, int Diamond, int Key) = 0;

protected:
    ~RunGiftBox() = default;
};

}  // namespace Marvolt::Skelda
