#include "engine/listing_scheduler.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <span>

#include "engine/line_formatter.hpp"
#include "engine/segment_sieve.hpp"
#include "engine/wheel.hpp"

namespace sosu::engine {
namespace {

// A block is sieved by one worker, but formatted in pieces by whichever worker is free, and the
// pieces' lines are handed on in order by whichever worker formatted the one due. A worker never
// waits for its own turn: the faster core simply does more of the work, and the lines held at
// once stay a few pieces' worth.
constexpr std::size_t pieces_per_block = 8;
constexpr std::size_t piece_bytes = block_bytes / pieces_per_block;
static_assert(piece_bytes % 8 == 0, "pieces of whole words");
/// Sieve bytes formatted at a time: 64 words, whose lines take at most 49 KB.
constexpr std::size_t run_bytes = 512;
static_assert(piece_bytes % run_bytes == 0, "pieces of whole runs");
/// Blocks whose bits are held at once: the one being formatted and the ones sieved ahead.
constexpr std::size_t bit_slots = 4;
/// Pieces whose lines are held at once, formatted or being formatted, until handed on. Measured
/// with bench/run and the peak memory: four pieces of an eighth of a block kept both workers as
/// busy as six, or four of a quarter, in 4 MB where those took 4.7 and 5.2.
constexpr std::size_t line_slots = 4;
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

struct BitSlot {
    std::size_t block = none;
    bool sieved = false;
    std::size_t pieces_left = 0;  ///< pieces of the block not yet formatted
    std::span<const std::uint8_t> bits;
};

struct LineSlot {
    std::unique_ptr<char[]> lines;
    std::size_t room = 0;
    std::size_t length = 0;
    bool formatted = false;
};

/// Where the blocks' bits come from, and what the workers share.
struct Listing {
    const KeptSieve* kept = nullptr;  ///< the count's bits, or nullptr to sieve anew
    SieveRange range;                 ///< planned only to sieve anew
    std::size_t blocks = 0;
    std::size_t pieces = 0;
    std::uint32_t largest = 0;
    const LineOutput* output = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next_sieve = 0;
    std::size_t next_piece = 0;
    std::size_t next_write = 0;
    bool writing = false;
    bool stopped = false;
    std::unique_ptr<std::uint8_t[]> sieved;  ///< room for bit_slots blocks, when sieving
    std::array<BitSlot, bit_slots> bit_slot;
    std::array<LineSlot, line_slots> line_slot;
    std::array<BlockSieve, 2> sieves;
};

std::uint64_t block_first_byte(const Listing& listing, std::size_t block) {
    return listing.kept != nullptr ? kept_block_first_byte(*listing.kept, block)
                                   : block_first_byte(listing.range, block);
}

bool bits_ready(const Listing& listing, std::size_t block) {
    if (listing.kept != nullptr) {
        return true;
    }
    const BitSlot& slot = listing.bit_slot[block % bit_slots];
    return slot.block == block && slot.sieved;
}

std::span<const std::uint8_t> block_bits(const Listing& listing, std::size_t block) {
    return listing.kept != nullptr ? kept_block(*listing.kept, block) : listing.bit_slot[block % bit_slots].bits;
}

bool bit_slot_free(const Listing& listing, std::size_t block) {
    const BitSlot& slot = listing.bit_slot[block % bit_slots];
    return slot.block == none || (slot.sieved && slot.pieces_left == 0);
}

enum class Step { hand_on, format, sieve, wait, end };

/// What a free worker does next: hand on the lines due, else format the next piece, else sieve
/// the next block, else wait for one of those to become possible. Called with the mutex held.
Step next_step(const Listing& listing) {
    if (listing.stopped || listing.next_write == listing.pieces) {
        return Step::end;
    }
    if (!listing.writing && listing.line_slot[listing.next_write % line_slots].formatted) {
        return Step::hand_on;
    }
    const std::size_t piece = listing.next_piece;
    if (piece < listing.pieces && piece < listing.next_write + line_slots &&
        bits_ready(listing, piece / pieces_per_block)) {
        return Step::format;
    }
    if (listing.kept == nullptr && listing.next_sieve < listing.blocks && bit_slot_free(listing, listing.next_sieve)) {
        return Step::sieve;
    }
    return Step::wait;
}

void sieve(Listing& listing, std::unique_lock<std::mutex>& lock, unsigned worker) {
    const std::size_t block = listing.next_sieve++;
    BitSlot& slot = listing.bit_slot[block % bit_slots];
    slot = {block, false, pieces_per_block, {}};
    lock.unlock();
    const std::span<std::uint8_t> room(listing.sieved.get() + (block % bit_slots) * block_bytes, block_bytes);
    const std::span<const std::uint8_t> bits = sieve_block(listing.range, block, listing.sieves[worker], room);
    lock.lock();
    slot.bits = bits;
    slot.sieved = true;
}

/// Gives `slot` room for `room` bytes, keeping its first `kept` bytes.
void grow(LineSlot& slot, std::size_t kept, std::size_t room) {
    auto larger = std::make_unique_for_overwrite<char[]>(room);
    std::copy_n(slot.lines.get(), kept, larger.get());
    slot.lines = std::move(larger);
    slot.room = room;
}

void format(Listing& listing, std::unique_lock<std::mutex>& lock) {
    const std::size_t piece = listing.next_piece++;
    const std::size_t block = piece / pieces_per_block;
    const std::span<const std::uint8_t> bits = block_bits(listing, block);
    LineSlot& slot = listing.line_slot[piece % line_slots];
    lock.unlock();
    const std::size_t at = std::min(piece % pieces_per_block * piece_bytes, bits.size());
    const std::span<const std::uint8_t> part = bits.subspan(at, std::min(piece_bytes, bits.size() - at));
    const std::uint64_t first_byte = block_first_byte(listing, block) + at;
    // Run by run, each with room for as many lines as it has bits: the piece's bits need not be
    // counted first, and the room grows to what the densest piece so far took.
    const std::size_t run_room = lines_room(run_bytes * 8, listing.largest);
    std::size_t length = 0;
    for (std::size_t run = 0; run < part.size(); run += run_bytes) {
        if (slot.room - length < run_room) {
            // Enough for the rest of the piece at the density so far, so that a slot grows
            // about once: each growth copies what the piece has made.
            const std::size_t expected = run == 0 ? 0 : length / run * part.size();
            grow(slot, length, std::max(expected + expected / 8, length) + run_room);
        }
        char* const end = format_primes(part.subspan(run, std::min(run_bytes, part.size() - run)), first_byte + run,
                                        slot.lines.get() + length);
        length = static_cast<std::size_t>(end - slot.lines.get());
    }
    slot.length = length;
    lock.lock();
    slot.formatted = true;
    if (listing.kept == nullptr) {
        --listing.bit_slot[block % bit_slots].pieces_left;
    }
}

/// Hands on the formatted pieces due, as many as follow one another.
void hand_on(Listing& listing, std::unique_lock<std::mutex>& lock) {
    listing.writing = true;
    const std::size_t first = listing.next_write;
    std::size_t end = first;
    while (end < listing.pieces && end < first + line_slots && listing.line_slot[end % line_slots].formatted) {
        ++end;
    }
    lock.unlock();
    bool go_on = true;
    for (std::size_t piece = first; piece < end && go_on; ++piece) {
        const LineSlot& slot = listing.line_slot[piece % line_slots];
        if (slot.length > 0) {
            go_on = (*listing.output)(std::string_view(slot.lines.get(), slot.length));
        }
    }
    lock.lock();
    for (std::size_t piece = first; piece < end; ++piece) {
        listing.line_slot[piece % line_slots].formatted = false;
    }
    listing.next_write = end;
    listing.writing = false;
    listing.stopped = listing.stopped || !go_on;  // nobody reads the rest
}

void work(Listing& listing, unsigned worker) {
    std::unique_lock lock(listing.mutex);
    try {
        for (;;) {
            switch (next_step(listing)) {
                case Step::end:
                    return;
                case Step::wait:
                    listing.changed.wait(lock);
                    continue;
                case Step::hand_on:
                    hand_on(listing, lock);
                    break;
                case Step::format:
                    format(listing, lock);
                    break;
                case Step::sieve:
                    sieve(listing, lock, worker);
                    break;
            }
            listing.changed.notify_all();
        }
    } catch (...) {
        if (!lock.owns_lock()) {
            lock.lock();
        }
        listing.stopped = true;
        listing.changed.notify_all();
        throw;
    }
}

/// The lines of 2, 3 and 5, which have no bits in the sieve.
bool write_unwheeled_primes(const WheelSplit& range, const LineOutput& output) {
    std::array<char, 3 * 3 + format_slack> lines{};
    char* end = lines.data();
    for (std::uint32_t prime : unwheeled_primes) {
        if (contains(range, prime)) {
            end = format_line(prime, end);
        }
    }
    return end == lines.data() || output(std::string_view(lines.data(), static_cast<std::size_t>(end - lines.data())));
}

}  // namespace

void write_prime_lines(int x, int y, const KeptSieve& kept, const LineOutput& output, unsigned workers) {
    const WheelSplit range = split_at_wheel(x, y);
    if (holds_no_candidate(range) || !write_unwheeled_primes(range, output) || !has_wheel_part(range)) {
        return;
    }
    Listing listing;
    if (holds(kept, range.wheel_low, range.high)) {
        listing.kept = &kept;
        listing.blocks = kept_blocks(kept);
    } else {
        listing.range = plan_sieve(range.wheel_low, range.high);
        listing.blocks = block_count(listing.range);
        listing.sieved = std::make_unique_for_overwrite<std::uint8_t[]>(std::min(listing.blocks, bit_slots) * block_bytes);
    }
    listing.pieces = listing.blocks * pieces_per_block;
    listing.largest = static_cast<std::uint32_t>(range.high);
    listing.output = &output;
    run_side_by_side([&] { work(listing, 0); }, [&] { work(listing, 1); }, listing.blocks > 1 ? workers : 1);
}

}  // namespace sosu::engine
