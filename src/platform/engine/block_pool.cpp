/*
 * Hands out small blocks from per-class slabs behind one spin lock. AllocateBlock tries the
 * class's free list first, then carves from its newest slab, and takes a new slab from the heap
 * when the rest is too short. FreeBlock works out the same class from the size and pushes the
 * block back on that list.
 */
#include "platform/engine/block_pool.h"

#include <atomic>
#include <new>

namespace eng {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PRIMEVAL_BLOCK_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRIMEVAL_BLOCK_POOL 0
#endif
#endif
#ifndef PRIMEVAL_BLOCK_POOL
#define PRIMEVAL_BLOCK_POOL 1
#endif

constexpr std::size_t kBlockGrain = 64;    // a cache line
constexpr std::size_t kBlockClasses = 64;  // blocks up to 4 KiB
constexpr std::size_t kBlockSlabBytes = 64 * 1024;

// The link is written into the freed block itself, so the list needs no memory of its own.
struct FreeBlockLink {
    FreeBlockLink* next;
};

struct BlockClass {
    FreeBlockLink* free = nullptr;
    char* next = nullptr;  // unused part of the newest slab
    char* end = nullptr;
};

BlockClass gBlockClasses[kBlockClasses];
std::atomic_flag gBlockLock = ATOMIC_FLAG_INIT;

struct BlockLockGuard {
    BlockLockGuard() {
        while (gBlockLock.test_and_set(std::memory_order_acquire)) {}
    }
    ~BlockLockGuard() { gBlockLock.clear(std::memory_order_release); }
};

// Rounds up: 64 bytes give class 1, 65 give class 2, and 4032 give 63, the last class served from
// slabs.
std::size_t BlockClassOf(std::size_t size) { return (size + kBlockGrain - 1) / kBlockGrain; }

}  // namespace

void* AllocateBlock(std::size_t size) {
    const std::size_t c = BlockClassOf(size);
    if (!PRIMEVAL_BLOCK_POOL || c >= kBlockClasses) return ::operator new (size, std::align_val_t{kBlockGrain});
    const std::size_t bytes = c * kBlockGrain;
    BlockLockGuard guard;
    BlockClass& sc = gBlockClasses[c];
    if (FreeBlockLink* f = sc.free) {
        sc.free = f->next;
        return f;
    }
    if (sc.next == nullptr || static_cast<std::size_t>(sc.end - sc.next) < bytes) {
        // Slabs live as long as the process; their blocks are reused.
        const std::size_t slab = bytes * 8 > kBlockSlabBytes ? bytes * 8 : kBlockSlabBytes;
        sc.next = static_cast<char*>(::operator new (slab, std::align_val_t{kBlockGrain}));
        sc.end = sc.next + slab;
    }
    void* block = sc.next;
    sc.next += bytes;
    return block;
}

// The size must fall in the class used at allocation, since it alone picks the list or the heap.
void FreeBlock(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = BlockClassOf(size);
    if (!PRIMEVAL_BLOCK_POOL || c >= kBlockClasses) {
        ::operator delete (block, std::align_val_t{kBlockGrain});
        return;
    }
    BlockLockGuard guard;
    auto* f = static_cast<FreeBlockLink*>(block);
    f->next = gBlockClasses[c].free;
    gBlockClasses[c].free = f;
}

}  // namespace eng
