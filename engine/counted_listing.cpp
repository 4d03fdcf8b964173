#include "engine/counted_listing.hpp"

#include <future>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/range_bits.hpp"

namespace sosu::engine {
namespace {

/// The count of `range` by its ends, begun on a thread of its own, or else left to be made where
/// it is first asked for.
std::future<EndCount> start_count(const WheelSplit& range, unsigned workers) {
    const auto count = [range, workers] { return count_from_ends(range, workers); };
    try {
        return std::async(std::launch::async, count);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, count);
    }
}

}  // namespace

RangeCount count_and_list(int x, int y, unsigned workers, const CountOutput& count_output,
                          const LineOutput& line_output) {
    RangeBits bits = plan_bits(x, y, workers);
    if (bits.sieve.lanes < 2 || !counted_from_ends(bits)) {
        // One worker would only take turns with the count; a narrow range's count is its sieve.
        RangeCount counted = count_and_keep(std::move(bits), workers);
        count_output(counted.count, counted.line_bytes);
        write_prime_lines(counted.bits, line_output);
        return counted;
    }
    std::future<EndCount> count = start_count(bits.split, workers);
    RangeCount counted{0, std::move(bits), std::nullopt};
    // The lines are handed on by one worker at a time, each after the last under the
    // scheduler's lock: the first of them, whichever it is, gives the count first.
    bool given = false;
    const auto give_count = [&] {
        if (!given) {
            given = true;
            const EndCount ends = count.get();
            counted.count = ends.count;
            counted.line_bytes = ends.line_bytes;
            count_output(counted.count, counted.line_bytes);
        }
    };
    try {
        write_prime_lines(counted.bits, [&](std::span<const std::string_view> pieces) {
            give_count();
            return line_output(pieces);
        });
    } catch (...) {
        // A listing that fails before its first lines (no memory for them) still shows its
        // count first, as where the count is made before the listing.
        give_count();
        throw;
    }
    give_count();
    return counted;
}

}  // namespace sosu::engine
