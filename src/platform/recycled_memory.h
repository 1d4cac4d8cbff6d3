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
// How many blocks of this size this thread keeps now (none in the sanitizers' builds).
std::size_t KeptBlocks(std::size_t size);

}  // namespace engine
