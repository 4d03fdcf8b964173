// The cost of the search alone: sieving a range into the list of its primes.

#include <benchmark/benchmark.h>

#include <climits>

#include "primes/search.hpp"

namespace {

void find_primes_up_to(benchmark::State& state) {
    const auto y = static_cast<int>(state.range(0));
    for (auto _ : state) {
        sosu::primes::PrimeList num = sosu::primes::find_primes(1, y);
        benchmark::DoNotOptimize(num.data());
    }
}
BENCHMARK(find_primes_up_to)->Arg(1000000)->Arg(1000000000)->Arg(INT_MAX)->Unit(benchmark::kMillisecond);

}  // namespace
