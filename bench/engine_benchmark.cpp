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
    const RangeBits bits = count_and_keep(static_cast<int>(state.range(0)), INT_MAX, 1).bits;
    for (auto _ : state) {
        benchmark::DoNotOptimize(count_bits(bits.kept));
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
    const SieveRange range = plan_sieve(7, state.range(0), 2);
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
    const auto stride = static_cast<std::size_t>(state.range(1));
    const SieveRange range = plan_sieve(7, state.range(0), static_cast<unsigned>(stride));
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

/// The blocks of [7, top] sieved once, for the formatting benchmarks to format again and again.
struct SievedBlocks {
    std::vector<std::vector<std::uint8_t>> bits;
    std::vector<std::uint64_t> first_byte;
    std::uint32_t top;
};

SievedBlocks sieved_blocks(std::int64_t top) {
    const SieveRange range = plan_sieve(7, top);
    BlockSieve blocks;
    std::vector<std::uint8_t> room(block_bytes);
    SievedBlocks sieved{{}, {}, static_cast<std::uint32_t>(top)};
    for (std::size_t block = 0; block < block_count(range); ++block) {
        const std::span<const std::uint8_t> block_bits = sieve_block(range, block, blocks, room);
        sieved.bits.emplace_back(block_bits.begin(), block_bits.end());
        sieved.first_byte.push_back(block_first_byte(range, block));
    }
    return sieved;
}

/// The listing's scheduler (engine/listing_scheduler.cpp) formats a block in pieces of an eighth,
/// each into a buffer of its own, run by run: a call for each 512 sieve bytes.
constexpr std::size_t piece_bytes = block_bytes / 8;
constexpr std::size_t run_bytes = 512;

/// Formats every block of `sieved` as the listing does, piece after piece of `piece` bytes into
/// `lines`, run after run, and gives the bytes of lines made.
std::size_t format_pieces(const SievedBlocks& sieved, std::size_t piece, char* lines) {
    std::size_t made = 0;
    for (std::size_t block = 0; block < sieved.bits.size(); ++block) {
        const std::span<const std::uint8_t> bits = sieved.bits[block];
        for (std::size_t at = 0; at < bits.size(); at += piece) {
            const std::span<const std::uint8_t> piece_bits = bits.subspan(at, std::min(piece, bits.size() - at));
            char* end = lines;
            for (std::size_t run = 0; run < piece_bits.size(); run += run_bytes) {
                end = format_primes(piece_bits.subspan(run, std::min(run_bytes, piece_bits.size() - run)),
                                    sieved.first_byte[block] + at + run, end);
            }
            benchmark::DoNotOptimize(end);
            benchmark::ClobberMemory();
            made += static_cast<std::size_t>(end - lines);
        }
    }
    return made;
}

/// Room for the lines of the densest piece of `piece` bytes, and a run more.
std::size_t piece_room(const SievedBlocks& sieved, std::size_t piece) {
    std::size_t most = 0;
    for (const std::vector<std::uint8_t>& bits : sieved.bits) {
        for (std::size_t at = 0; at < bits.size(); at += piece) {
            most = std::max(most, count_bits(std::span(bits).subspan(at, std::min(piece, bits.size() - at))));
        }
    }
    return lines_room(most + 8 * run_bytes, sieved.top);
}

// The formatting alone, as the listing formats: the blocks of the range sieved once, their lines
// made again and again, piece by piece and run by run, each piece's lines in a buffer of the
// piece's size, which stays in the second-level cache as the listing's line slots do.
void format(benchmark::State& state) {
    const SievedBlocks sieved = sieved_blocks(state.range(0));
    const auto lines = std::make_unique_for_overwrite<char[]>(piece_room(sieved, piece_bytes));
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_pieces(sieved, piece_bytes, lines.get()));
    }
    state.SetItemsProcessed(state.iterations() * count_primes(7, static_cast<int>(state.range(0)), 1));
}
BENCHMARK(format)->Arg(1000000)->Arg(1000000000)->Arg(INT_MAX)->Unit(benchmark::kMillisecond);

// The formatting in pieces of other sizes, for a scheduler that chose another: from a run of
// 512 bytes to a whole block, whose 2.2 MB of lines at 10^9 stay in no core's second-level cache.
void format_in_pieces(benchmark::State& state) {
    const SievedBlocks sieved = sieved_blocks(state.range(0));
    const auto piece = static_cast<std::size_t>(state.range(1));
    const auto lines = std::make_unique_for_overwrite<char[]>(piece_room(sieved, piece));
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_pieces(sieved, piece, lines.get()));
    }
    state.SetItemsProcessed(state.iterations() * count_primes(7, static_cast<int>(state.range(0)), 1));
}
BENCHMARK(format_in_pieces)
    ->ArgsProduct({{1000000000}, {512, 4096, 16384, 32768, 65536, 131072}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
