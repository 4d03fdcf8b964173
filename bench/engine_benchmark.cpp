// The pieces of a listing timed alone: the count, the sieve and the formatting. Buffers are
// made before the timed loops, which allocate nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/line_formatter.hpp"
#include "engine/presieve.hpp"
#include "engine/prime_count.hpp"
#include "engine/segment_sieve.hpp"
#include "engine/sieving_prime.hpp"
#include "engine/wheel.hpp"

namespace {

using namespace sosu::engine;

// The count of a range too wide to keep its bits: two calls of Lucy's method, whose cost grows
// with the top of the range alone; the narrow ranges show what it would cost where the count
// keeps the sieve's bits instead (count_kept_bits).
void count(benchmark::State& state) {
    const auto x = static_cast<int>(state.range(0));
    const auto y = static_cast<int>(state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(count_primes(x, y, 1));
    }
}
BENCHMARK(count)
    ->Args({1000000000, 1000001000})      // narrow
    ->Args({INT_MAX - 999, INT_MAX})      // widths 10^3 to 10^9 at the top of int
    ->Args({INT_MAX - 999999, INT_MAX})
    ->Args({INT_MAX - 9999999, INT_MAX})
    ->Args({INT_MAX - 99999999, INT_MAX})
    ->Args({INT_MAX - 999999999, INT_MAX})
    ->Args({1000000000, 1000000000 + (1 << 24)})
    ->Args({INT_MAX - (1 << 26), INT_MAX})
    ->Args({1, 1000000000})               // mid
    ->Args({INT_MIN, INT_MAX})            // whole
    ->Unit(benchmark::kMillisecond);

// What the count costs where its sieve's bits are kept for the listing: a count of the bits,
// the sieve itself being the listing's.
void count_kept_bits(benchmark::State& state) {
    const KeptSieve kept = count_and_keep(static_cast<int>(state.range(0)), INT_MAX, 1).kept;
    for (auto _ : state) {
        benchmark::DoNotOptimize(count_bits(kept.bits));
    }
}
BENCHMARK(count_kept_bits)->Arg(INT_MAX - 999)->Arg(INT_MAX - 999999)->Arg(INT_MAX - 9999999)->Unit(benchmark::kMillisecond);

void pi_by_lucy(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(prime_pi(n));
    }
}
BENCHMARK(pi_by_lucy)->Arg(1000000000)->Arg(INT_MAX)->Unit(benchmark::kMillisecond);

/// Keeps the sieve's bits of a block as if they were read, without the cost of reading them.
void keep(std::span<const std::uint8_t> bits) {
    benchmark::DoNotOptimize(bits.data());
    benchmark::ClobberMemory();
}

// The sieve alone, one worker, block after block, as the listing sieves: its bits are neither
// formatted nor counted. Counting them, with no POPCNT in the baseline, would add a tenth, which
// the floor of bench/run, the sieve and the formatting, must not hold.
void sieve(benchmark::State& state) {
    const SieveRange range = plan_sieve(7, state.range(0));
    BlockSieve blocks;
    std::vector<std::uint8_t> block_bits(block_bytes);
    blocks.striking.reserve(range.primes.size());
    for (auto _ : state) {
        for (std::size_t block = 0; block < block_count(range); ++block) {
            keep(sieve_block(range, block, blocks, block_bits));
        }
    }
}
BENCHMARK(sieve)->Arg(1000000)->Arg(1000000000)->Arg(INT_MAX)->Unit(benchmark::kMillisecond);

// One of two workers' share of the sieve: every other block, its primes skipping the blocks
// between, which the other worker sieves.
void sieve_every_other_block(benchmark::State& state) {
    const SieveRange range = plan_sieve(7, state.range(0));
    std::vector<std::uint8_t> block_bits(block_bytes);
    for (auto _ : state) {
        BlockSieve blocks;
        for (std::size_t block = 0; block < block_count(range); block += 2) {
            keep(sieve_block(range, block, blocks, block_bits));
        }
    }
}
BENCHMARK(sieve_every_other_block)->Arg(1000000000)->Arg(INT_MAX)->Unit(benchmark::kMillisecond);

// One of many workers' share of the sieve: one block in `stride`, its primes skipping the
// blocks between.
void sieve_one_block_in(benchmark::State& state) {
    const SieveRange range = plan_sieve(7, state.range(0));
    const auto stride = static_cast<std::size_t>(state.range(1));
    std::vector<std::uint8_t> block_bits(block_bytes);
    for (auto _ : state) {
        BlockSieve blocks;
        for (std::size_t block = 0; block < block_count(range); block += stride) {
            keep(sieve_block(range, block, blocks, block_bits));
        }
    }
}
BENCHMARK(sieve_one_block_in)->Args({1000000000, 4})->Args({1000000000, 16})->Unit(benchmark::kMillisecond);

// The presieve alone, block after block: the part of the sieve that the primes up to 163 take.
void presieve_blocks(benchmark::State& state) {
    const SieveRange range = plan_sieve(7, state.range(0));
    std::vector<std::uint8_t> block_bits(block_bytes);
    for (auto _ : state) {
        for (std::size_t block = 0; block < block_count(range); ++block) {
            const std::size_t bytes = std::min(block_bytes, range.bytes - block * block_bytes);
            presieve(std::span<std::uint8_t>(block_bits).first(bytes), block_first_byte(range, block));
            keep(block_bits);
        }
    }
}
BENCHMARK(presieve_blocks)->Arg(1000000)->Arg(1000000000)->Unit(benchmark::kMillisecond);

// The primes of the whole range moved on past `blocks` blocks at once, as a worker skips the
// blocks of the others: one step for each prime, whatever the blocks.
void skip_blocks(benchmark::State& state) {
    const SieveRange range = plan_sieve(7, INT_MAX);
    const auto blocks = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint32_t> skips;
    std::vector<SievingPrime> striking;
    for (std::uint32_t prime : range.primes) {
        skips.push_back(static_cast<std::uint32_t>(blocks * block_bytes % prime));
        striking.push_back({prime, 0});
    }
    // Placed as after a strike, past every square: each takes one step at most, as it does
    // once it strikes.
    const std::uint64_t largest = *std::max_element(range.primes.begin(), range.primes.end());
    start_striking(striking, largest * largest / wheel::span + 1);
    for (auto _ : state) {
        skip_segment(striking, skips, static_cast<std::int32_t>(blocks * block_bytes));
        benchmark::DoNotOptimize(striking.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(striking.size()));
}
BENCHMARK(skip_blocks)->Arg(1)->Arg(16);

// The formatting alone: the blocks of the range sieved once, their lines made again and again.
void format(benchmark::State& state) {
    const SieveRange range = plan_sieve(7, state.range(0));
    BlockSieve blocks;
    std::vector<std::uint8_t> room(block_bytes);
    std::vector<std::vector<std::uint8_t>> bits;
    std::size_t most = 0;
    for (std::size_t block = 0; block < block_count(range); ++block) {
        const std::span<const std::uint8_t> block_bits = sieve_block(range, block, blocks, room);
        bits.emplace_back(block_bits.begin(), block_bits.end());
        most = std::max(most, count_bits(block_bits));
    }
    const auto lines = std::make_unique_for_overwrite<char[]>(lines_room(most, INT_MAX));
    for (auto _ : state) {
        for (std::size_t block = 0; block < bits.size(); ++block) {
            benchmark::DoNotOptimize(format_primes(bits[block], block_first_byte(range, block), lines.get()));
        }
    }
    state.SetItemsProcessed(state.iterations() * count_primes(7, static_cast<int>(state.range(0)), 1));
}
BENCHMARK(format)->Arg(1000000)->Arg(1000000000)->Arg(INT_MAX)->Unit(benchmark::kMillisecond);

}  // namespace
