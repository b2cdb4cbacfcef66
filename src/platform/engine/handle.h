// Generation-checked handles. A handle names a slot and the generation the slot
// had when the handle was made; once the target is removed the slot's
// generation moves on and the handle reads as none. Nothing in the engine keeps
// raw pointers across frames; components hold these.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace eng {

// A slot of the store's table of objects or components: what it holds now and
// the generation a handle must carry to reach it.
template <class T>
struct HandleSlot {
    T* target = nullptr;
    uint32_t generation = 0;
};

// The target a handle names, or null once it is gone (generation 0 is none).
template <class T>
inline T* ResolveHandle(const std::vector<HandleSlot<T>>& slots, uint32_t index, uint32_t generation) {
    if (generation == 0 || index >= slots.size()) return nullptr;
    const HandleSlot<T>& s = slots[index];
    return s.generation == generation ? s.target : nullptr;
}

struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 is never a live generation: a default ObjectId is none
    constexpr bool IsNone() const { return generation == 0; }
    constexpr explicit operator bool() const { return generation != 0; }
    constexpr bool operator==(const ObjectId&) const = default;
    // The public number shown by the console as "#N"; stable for the object's life.
    constexpr uint64_t Packed() const { return (static_cast<uint64_t>(generation) << 32) | index; }
    static constexpr ObjectId FromPacked(uint64_t v) {
        return {static_cast<uint32_t>(v & 0xffffffffu), static_cast<uint32_t>(v >> 32)};
    }
};

}  // namespace eng

template <>
struct std::hash<eng::ObjectId> {
    size_t operator()(const eng::ObjectId& id) const noexcept { return std::hash<uint64_t>{}(id.Packed()); }
};
