// Counts every heap allocation of a benchmark program: linked into the programs that count
// the allocations of a frame.
#include "counted_new.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// Every global operator new of the program comes through here, including
// coroutine frames and std::function storage. While `gWatching` is set (only inside
// CountAllocations) each allocation also calls AllocationInCountedFrame, so `break
// AllocationInCountedFrame` in gdb stops at the offending call with its backtrace.

namespace {

// Replaces the program's global operator new and delete so that heap requests can be counted. The
// throwing and nothrow forms go through the helpers below to Count, which adds to two process-wide
// totals. The deletes only free, so the totals measure requests made, not memory in use.
// CountAllocations reports the growth of both totals across one call, including what other threads
// allocate meanwhile.
std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gAllocatedBytes{0};
std::atomic<bool> gWatching{false};

}  // namespace

// C linkage gives gdb a plain symbol name, and noinline with DoNotOptimize keeps a real call to
// stop at.
extern "C" __attribute__((noinline)) void AllocationInCountedFrame(std::size_t size) {
    benchmark::DoNotOptimize(size);
}

namespace {

// Runs before the memory is requested, so a failed request counts too, and a zero-size one adds 1
// allocation and 0 bytes. Relaxed order is enough: each total is exact by itself and orders no
// other data.
void Count(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    gAllocatedBytes.fetch_add(size, std::memory_order_relaxed);
    if (gWatching.load(std::memory_order_relaxed)) AllocationInCountedFrame(size);
}

void* AllocateOrNull(std::size_t size) {
    Count(size);
    // malloc(0) may return null, which Allocate would take for a failure and throw.
    return std::malloc(size != 0 ? size : 1);
}

void* AllocateAlignedOrNull(std::size_t size, std::align_val_t align) {
    Count(size);
    void* p = nullptr;
    std::size_t a = static_cast<std::size_t>(align);
    // posix_memalign accepts only powers of two that are multiples of the pointer size: with
    // 8-byte pointers, an alignment of 4 becomes 8.
    if (a < sizeof(void*)) a = sizeof(void*);
    if (posix_memalign(&p, a, size != 0 ? size : 1) != 0) return nullptr;
    return p;
}

void* Allocate(std::size_t size) {
    void* p = AllocateOrNull(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    void* p = AllocateAlignedOrNull(size, align);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Skips Allocate, because an exception leaving a noexcept function would end the program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AllocateAlignedOrNull(size, align);
}

// Memory from malloc and from posix_memalign is both released by free, so every form of delete
// ignores its size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace bench {

uint64_t AllocationsSoFar() { return gAllocations.load(std::memory_order_relaxed); }

CountedAllocations CountAllocations(const std::function<void()>& work) {
    // The caller's std::function is already built here, so its own storage is not counted. Totals
    // going from 120 to 123 during the work give 3 allocations.
    const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
    const uint64_t b0 = gAllocatedBytes.load(std::memory_order_relaxed);
    gWatching.store(true, std::memory_order_relaxed);
    work();
    gWatching.store(false, std::memory_order_relaxed);
    return {gAllocations.load(std::memory_order_relaxed) - a0,
            gAllocatedBytes.load(std::memory_order_relaxed) - b0};
}

}  // namespace bench
