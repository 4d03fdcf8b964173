#pragma once
// The primes of a window by the plain sieve, and their lines, "%d" and CR LF each: the count and
// the lines of any range in the window are a slice of them, which the listing must give.
// Memory: the window's lines.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/reference.hpp"

namespace sosu::testing {

class ListingModel {
public:
    ListingModel(int low, int high) {
        for (int prime : reference_sieve(low, high)) {
            primes_.push_back(prime);
            starts_.push_back(lines_.size());
            lines_ += std::to_string(prime) + "\r\n";
        }
        starts_.push_back(lines_.size());
    }

    /// The primes of [x, y], which lies in the window.
    std::int64_t count(int x, int y) const {
        const auto [first, last] = slice(x, y);
        return static_cast<std::int64_t>(last - first);
    }

    /// The lines of [x, y], which lies in the window.
    std::string_view lines(int x, int y) const {
        const auto [first, last] = slice(x, y);
        return std::string_view(lines_).substr(starts_[first], starts_[last] - starts_[first]);
    }

private:
    std::pair<std::size_t, std::size_t> slice(int x, int y) const {
        if (x > y) {
            return {0, 0};
        }
        const auto first = std::lower_bound(primes_.begin(), primes_.end(), x);
        const auto last = std::upper_bound(first, primes_.end(), y);
        return {static_cast<std::size_t>(first - primes_.begin()), static_cast<std::size_t>(last - primes_.begin())};
    }

    std::vector<int> primes_;
    std::vector<std::size_t> starts_;  ///< where each prime's line starts in lines_, and the end
    std::string lines_;
};

}  // namespace sosu::testing
