// The one of a kind made last on this thread (one game a thread), as the screens below it reach
// it: a screen above shows those below a face of this kind, so they call it without knowing it.
#pragma once

namespace Marvolt::Skelda {

template <class Face>
class CurrentOne {
public:
    // The one made last; null once it is gone.
    static Face* Current() { return current_; }

protected:
    CurrentOne() = default;
    ~CurrentOne() { StopBeingCurrent(); }
    void BecomeCurrent() { current_ = static_cast<Face*>(this); }
    void StopBeingCurrent() {
        if (current_ == static_cast<Face*>(this)) current_ = nullptr;
    }

private:
    static inline thread_local Face* current_ = nullptr;
};

}  // namespace Marvolt::Skelda
