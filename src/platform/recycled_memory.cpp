// Blocks kept by size on each thread, for the routines' frames and the components.
#include "platform/recycled_memory.h"

#include <new>
#include <utility>

namespace engine {
namespace {

constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 64;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeep = false;
#else
constexpr bool kKeep = true;
#endif

struct FreeBlock {
    FreeBlock* next;
};

struct Kept {
    FreeBlock* free[kClasses] = {};
    ~Kept();
};

// Set once this thread's blocks are gone: those given back later (a routine or a component
// outliving them as the thread ends) go straight back to the heap.
thread_local bool keptGone = false;

Kept& Blocks() {
    thread_local Kept kept;
    return kept;
}

Kept::~Kept() {
    keptGone = true;
    for (FreeBlock*& head : free) {
        while (head) ::operator delete(std::exchange(head, head->next));
    }
}

// The size class of a block, or kClasses for one too big to keep.
std::size_t SizeClass(std::size_t size) {
    const std::size_t c = (size + kStep - 1) / kStep;
    return c < kClasses ? c : kClasses;
}

}  // namespace

void* TakeRecycled(std::size_t size) {
    const std::size_t c = SizeClass(size);
    if (!kKeep || c == kClasses || keptGone) return ::operator new(size);
    FreeBlock*& head = Blocks().free[c];
    if (!head) return ::operator new(c * kStep);
    return std::exchange(head, head->next);
}

void GiveBack(void* block, std::size_t size) noexcept {
    const std::size_t c = SizeClass(size);
    if (!kKeep || c == kClasses || keptGone) {
        ::operator delete(block);
        return;
    }
    FreeBlock*& head = Blocks().free[c];
    head = new (block) FreeBlock{head};
}

std::size_t KeptBlocks(std::size_t size) {
    const std::size_t c = SizeClass(size);
    if (!kKeep || c == kClasses || keptGone) return 0;
    std::size_t n = 0;
    for (const FreeBlock* b = Blocks().free[c]; b; b = b->next) ++n;
    return n;
}

}  // namespace engine
