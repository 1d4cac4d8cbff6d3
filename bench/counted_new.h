// The heap allocations a piece of work makes, as the program's counting operator new sees them
// (counted_new.cpp, linked into the programs that count).
#pragma once

#include <cstdint>
#include <functional>

namespace bench {

struct CountedAllocations {
    uint64_t allocations = 0;
    uint64_t bytes = 0;
};

// Every allocation of the program so far.
uint64_t AllocationsSoFar();
// What `work` allocates; `break AllocationInCountedFrame` in gdb stops at each of them.
CountedAllocations CountAllocations(const std::function<void()>& work);

}  // namespace bench
