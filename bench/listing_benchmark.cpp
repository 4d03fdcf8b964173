// The cost of formatting a listing alone, apart from the search and the writing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "primes/decimal_lines.hpp"
#include "primes/search.hpp"

namespace {

// The primes are found once, before the timed loop, so only the formatting is on the clock.
void format_lines_of_primes_up_to(benchmark::State& state) {
    const sosu::primes::PrimeList num = sosu::primes::find_primes(1, static_cast<int>(state.range(0)));
    constexpr std::size_t chunk = std::size_t{1} << 15;
    // Each chunk overwrites the last one's lines, so room for one full chunk at the longest line,
    // plus the formatter's slack, is enough.
    std::vector<char> lines(chunk * sosu::primes::longest_line + sosu::primes::format_slack);
    for (auto _ : state) {
        for (std::size_t at = 0; at < num.size(); at += chunk) {
            // The last chunk may be short: the 50847534 primes up to 10^9 make 1551 full chunks
            // and one of 24366.
            const std::span<const int> primes(num.data() + at, std::min(chunk, num.size() - at));
            benchmark::DoNotOptimize(sosu::primes::format_lines(primes, lines.data()));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(num.size()));
}
BENCHMARK(format_lines_of_primes_up_to)->Arg(1000000000)->Unit(benchmark::kMillisecond);

}  // namespace
