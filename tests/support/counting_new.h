// Heap allocation counting for test programs that check a steady frame stays
// off the heap: counting_new.cpp replaces the global operator new of the
// program it is linked into (the driver's own C allocations are not counted).
#pragma once

namespace testsupport {
long long AllocationCount();
}  // namespace testsupport
