// Memory for scene objects and components. Blocks come from 64-byte-aligned
// slabs in 64-byte size classes, handed out in creation order, so the objects
// of one scene (and the components of one kind, which share a size) lie side
// by side in memory and each starts on a cache line; a freed block goes on
// its class's free list and is reused. Blocks larger than the classes, and
// every block in sanitizer builds (so a use after removal is still caught),
// come from the global heap. Thread-safe; the lock is only taken when a
// block is made or freed.
#pragma once

#include <cstddef>

namespace eng {

void* AllocateBlock(std::size_t size);
void FreeBlock(void* block, std::size_t size) noexcept;

}  // namespace eng
