#pragma once

#include <cstddef>
#include <vector>

namespace sosu::primes {

/// The primes from `x` to `y`, both included, in ascending order; none when `x` > `y`.
std::vector<int> find_primes(int x, int y);

/// At least the number of primes from `x` to `y`, so that the list is reserved only once.
std::size_t prime_count_bound(int x, int y);

}  // namespace sosu::primes
