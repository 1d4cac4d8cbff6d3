// Memory of things that end and are made again in steady play (routines' frames, components),
// kept by size for the next of that size instead of going back to the heap.
#pragma once

#include <cstddef>

namespace engine {

// Blocks by size, 64 bytes a step up to 4 KB; larger ones come from the heap and go back to it.
// The sanitizers' builds give every block back at once, so a use after the end is caught. One
// keeping a thread, emptied as the thread ends.
void* TakeRecycled(std::size_t size);
void GiveBack(void* block, std::size_t size) noexcept;

}  // namespace engine
