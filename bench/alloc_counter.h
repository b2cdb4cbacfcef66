// Heap allocation counting for the benchmark program: alloc_counter.cpp
// replaces the global operator new and delete with versions that count every
// allocation (malloc underneath), so a benchmark can say how many allocations
// one frame makes. Link alloc_counter.cpp into one program only; counting is
// always on there and costs one relaxed atomic add per allocation.
#pragma once

#include <cstdint>

namespace bench {

// Allocations (every form of operator new) since the program started.
uint64_t AllocationCount();

// Counts the allocations made while it lives.
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    uint64_t count() const { return AllocationCount() - start_; }

private:
    uint64_t start_;
};

}  // namespace bench
