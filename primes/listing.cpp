#include "primes/listing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "dialogue/texts.hpp"
#include "primes/decimal_lines.hpp"
#include "primes/ordered_workers.hpp"

namespace sosu::primes {
namespace {

/// Primes a worker formats at a time: their lines fill a few hundred kilobytes.
constexpr std::size_t chunk_primes = std::size_t{1} << 15;

}  // namespace

void write_listing(platform::TextOutput& out, std::span<const int> num) {
    out.write_text(texts::fill(texts::count_line, static_cast<std::int64_t>(num.size())));
    const std::size_t chunks = (num.size() + chunk_primes - 1) / chunk_primes;
    const std::size_t room = std::min(num.size(), chunk_primes) * longest_line + format_slack;
    std::array<std::vector<char>, 2> lines;
    std::array<std::size_t, 2> lengths{};
    run_in_order(
        chunks,
        [&](std::size_t chunk, unsigned w) {
            lines[w].resize(room);
            const std::span<const int> primes = num.subspan(chunk * chunk_primes).first(
                std::min(chunk_primes, num.size() - chunk * chunk_primes));
            lengths[w] = static_cast<std::size_t>(format_lines(primes, lines[w].data()) - lines[w].data());
        },
        [&](std::size_t, unsigned w) {
            out.write_raw(std::string_view(lines[w].data(), lengths[w]));
            return !out.failed();  // nobody reads the rest
        },
        [](std::size_t, unsigned) {});
}

}  // namespace sosu::primes
