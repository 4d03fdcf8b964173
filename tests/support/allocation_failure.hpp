#pragma once
// Allocations that fail on purpose, for the tests of what the workers do when one of them runs
// out of memory: the unit tests' program replaces the global operator new, and an armed
// AllocationFailure makes it throw std::bad_alloc on every thread but one.

#include <thread>

namespace sosu::testing {

class AllocationFailure {
public:
    AllocationFailure() = default;
    ~AllocationFailure() { disarm(); }
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;

    /// From now on every allocation by operator new on a thread other than `spared` throws.
    void arm(std::thread::id spared);
    void disarm();

    /// How many allocations were refused since the last arm().
    unsigned refused() const;
};

}  // namespace sosu::testing
