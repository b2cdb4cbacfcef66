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

constexpr std::size_t kGrain = 64;    // a cache line
constexpr std::size_t kClasses = 64;  // blocks up to 4 KiB
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlockNode {
    FreeBlockNode* next;
};

struct SizeClass {
    FreeBlockNode* free = nullptr;
    char* next = nullptr;  // unused part of the newest slab
    char* end = nullptr;
};

SizeClass gClasses[kClasses];
std::atomic_flag gLock = ATOMIC_FLAG_INIT;

struct Guard {
    Guard() {
        while (gLock.test_and_set(std::memory_order_acquire)) {}
    }
    ~Guard() { gLock.clear(std::memory_order_release); }
};

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

}  // namespace

void* AllocateBlock(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!PRIMEVAL_BLOCK_POOL || c >= kClasses) return ::operator new (size, std::align_val_t{kGrain});
    const std::size_t bytes = c * kGrain;
    Guard guard;
    SizeClass& sc = gClasses[c];
    if (FreeBlockNode* f = sc.free) {
        sc.free = f->next;
        return f;
    }
    if (sc.next == nullptr || static_cast<std::size_t>(sc.end - sc.next) < bytes) {
        // Slabs live as long as the process; their blocks are reused.
        const std::size_t slab = bytes * 8 > kSlabBytes ? bytes * 8 : kSlabBytes;
        sc.next = static_cast<char*>(::operator new (slab, std::align_val_t{kGrain}));
        sc.end = sc.next + slab;
    }
    void* block = sc.next;
    sc.next += bytes;
    return block;
}

void FreeBlock(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (!PRIMEVAL_BLOCK_POOL || c >= kClasses) {
        ::operator delete (block, std::align_val_t{kGrain});
        return;
    }
    Guard guard;
    auto* f = static_cast<FreeBlockNode*>(block);
    f->next = gClasses[c].free;
    gClasses[c].free = f;
}

}  // namespace eng
