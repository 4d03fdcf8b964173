#include "primes/listing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/decimal_lines.hpp"
#include "engine/ordered_workers.hpp"
#include "engine/segment_sieve.hpp"

namespace sosu::primes {
namespace {

/// The lines of 2, 3 and 5, which have no bits in the sieve.
void write_unwheeled_primes(platform::TextOutput& out, std::int64_t low, std::int64_t high) {
    std::array<char, 3 * 3 + engine::format_slack> lines{};
    char* end = lines.data();
    for (std::uint32_t prime : {2U, 3U, 5U}) {
        if (low <= prime && prime <= high) {
            end = engine::format_line(prime, end);
        }
    }
    out.write_raw(std::string_view(lines.data(), static_cast<std::size_t>(end - lines.data())));
}

/// A worker's block: its sieve and the lines of half the block's primes. The room for the
/// lines is made for the densest half so far, about a megabyte for any range.
struct Worker {
    engine::BlockSieve sieve;
    std::span<const std::uint8_t> bits;
    std::uint64_t first_byte = 0;
    std::unique_ptr<char[]> lines;
    std::size_t room = 0;
    std::size_t length = 0;
};

/// Formats the primes of `bits`, from sieve byte `first_byte` on, into the worker's lines.
void format_into(Worker& worker, std::span<const std::uint8_t> bits, std::uint64_t first_byte, std::uint32_t high) {
    const std::size_t room = engine::lines_room(engine::count_bits(bits), high);
    if (room > worker.room) {
        worker.lines.reset();  // the old room goes before the new one is taken
        worker.room = 0;
        worker.lines = std::make_unique_for_overwrite<char[]>(room);
        worker.room = room;
    }
    char* const end = engine::format_primes(bits, first_byte, worker.lines.get());
    worker.length = static_cast<std::size_t>(end - worker.lines.get());
}

/// Where a block's bits are cut in two, on a whole word.
std::size_t half_of(std::span<const std::uint8_t> bits) {
    return bits.size() / 16 * 8;
}

}  // namespace

void write_listing(platform::TextOutput& out, const Listing& listing) {
    out.write_text(listing.count_line);
    const std::int64_t low = std::max(listing.x, 2);
    const std::int64_t high = listing.y;
    if (low > high) {
        return;
    }
    write_unwheeled_primes(out, low, high);
    const std::int64_t wheel_low = std::max<std::int64_t>(low, 7);
    if (wheel_low > high) {
        return;
    }
    // Without kept bits the range is sieved again: `range` plans it, and no prime strikes
    // when the bits were kept.
    const bool kept = engine::holds(listing.kept, wheel_low, high);
    const engine::SieveRange range = kept ? engine::SieveRange{} : engine::plan_sieve(wheel_low, high);
    const std::size_t blocks = kept ? engine::kept_blocks(listing.kept) : engine::block_count(range);
    std::array<Worker, 2> workers;
    // A worker sieves its block and formats the first half before its turn, and the second
    // half in its turn, while the other worker prepares the next block: the lines need only
    // half the room, and the halves in turn still take less time than a block's preparing.
    auto write_lines = [&](const Worker& worker) {
        out.write_raw(std::string_view(worker.lines.get(), worker.length));
        return !out.failed();  // nobody reads the rest
    };
    const auto largest = static_cast<std::uint32_t>(high);
    engine::run_in_order(
        engine::worker_count(), blocks,
        [&](std::size_t block, unsigned w) {
            Worker& worker = workers[w];
            if (kept) {
                worker.bits = engine::kept_block(listing.kept, block);
                worker.first_byte = engine::kept_block_first_byte(listing.kept, block);
            } else {
                worker.bits = engine::sieve_block(range, block, worker.sieve);
                worker.first_byte = engine::block_first_byte(range, block);
            }
            format_into(worker, worker.bits.first(half_of(worker.bits)), worker.first_byte, largest);
        },
        [&](std::size_t, unsigned w) {
            Worker& worker = workers[w];
            if (!write_lines(worker)) {
                return false;
            }
            const std::size_t half = half_of(worker.bits);
            format_into(worker, worker.bits.subspan(half), worker.first_byte + half, largest);
            return write_lines(worker);
        });
}

}  // namespace sosu::primes
