#pragma once

#include <cstddef>
#include <vector>

#include "platform/large_memory.hpp"

namespace sosu::primes {

/// A list of primes: it can hold a hundred million of them.
using PrimeList = std::vector<int, platform::LargeAllocator<int>>;

/// The primes from `x` to `y`, both included, in ascending order; none when `x` > `y`.
PrimeList find_primes(int x, int y);

/// At least the number of primes from `x` to `y`, so that the list is made only once.
std::size_t prime_count_bound(int x, int y);

}  // namespace sosu::primes
