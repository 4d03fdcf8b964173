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
/// Pieces whose lines are held at once, formatted or being formatted, until handed on: enough
/// that a worker finds a piece to format while the other hands lines on, and each one more only
/// holds more memory. bench/run's times and peak memory measure the choice.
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
struct Schedule {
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

std::uint64_t block_first_byte(const Schedule& schedule, std::size_t block) {
    return schedule.kept != nullptr ? kept_block_first_byte(*schedule.kept, block)
                                    : block_first_byte(schedule.range, block);
}

bool bits_ready(const Schedule& schedule, std::size_t block) {
    if (schedule.kept != nullptr) {
        return true;
    }
    const BitSlot& slot = schedule.bit_slot[block % bit_slots];
    return slot.block == block && slot.sieved;
}

std::span<const std::uint8_t> block_bits(const Schedule& schedule, std::size_t block) {
    return schedule.kept != nullptr ? kept_block(*schedule.kept, block) : schedule.bit_slot[block % bit_slots].bits;
}

bool bit_slot_free(const Schedule& schedule, std::size_t block) {
    const BitSlot& slot = schedule.bit_slot[block % bit_slots];
    return slot.block == none || (slot.sieved && slot.pieces_left == 0);
}

enum class Step { hand_on, format, sieve, wait, end };

/// What a free worker does next: hand on the lines due, else format the next piece, else sieve
/// the next block, else wait for one of those to become possible. Called with the mutex held.
Step next_step(const Schedule& schedule) {
    if (schedule.stopped || schedule.next_write == schedule.pieces) {
        return Step::end;
    }
    if (!schedule.writing && schedule.line_slot[schedule.next_write % line_slots].formatted) {
        return Step::hand_on;
    }
    const std::size_t piece = schedule.next_piece;
    if (piece < schedule.pieces && piece < schedule.next_write + line_slots &&
        bits_ready(schedule, piece / pieces_per_block)) {
        return Step::format;
    }
    if (schedule.kept == nullptr && schedule.next_sieve < schedule.blocks && bit_slot_free(schedule, schedule.next_sieve)) {
        return Step::sieve;
    }
    return Step::wait;
}

void sieve(Schedule& schedule, std::unique_lock<std::mutex>& lock, unsigned worker) {
    const std::size_t block = schedule.next_sieve++;
    BitSlot& slot = schedule.bit_slot[block % bit_slots];
    slot = {block, false, pieces_per_block, {}};
    lock.unlock();
    const std::span<std::uint8_t> room(schedule.sieved.get() + (block % bit_slots) * block_bytes, block_bytes);
    const std::span<const std::uint8_t> bits = sieve_block(schedule.range, block, schedule.sieves[worker], room);
    lock.lock();
    slot.bits = bits;
    slot.sieved = true;
}

/// Gives `slot` room for `room` bytes, keeping its first `used` bytes.
void grow(LineSlot& slot, std::size_t used, std::size_t room) {
    auto larger = std::make_unique_for_overwrite<char[]>(room);
    std::copy_n(slot.lines.get(), used, larger.get());
    slot.lines = std::move(larger);
    slot.room = room;
}

void format(Schedule& schedule, std::unique_lock<std::mutex>& lock) {
    const std::size_t piece = schedule.next_piece++;
    const std::size_t block = piece / pieces_per_block;
    const std::span<const std::uint8_t> bits = block_bits(schedule, block);
    LineSlot& slot = schedule.line_slot[piece % line_slots];
    lock.unlock();
    const std::size_t at = std::min(piece % pieces_per_block * piece_bytes, bits.size());
    const std::span<const std::uint8_t> part = bits.subspan(at, std::min(piece_bytes, bits.size() - at));
    const std::uint64_t first_byte = block_first_byte(schedule, block) + at;
    // Run by run, each with room for as many lines as it has bits: the piece's bits need not be
    // counted first, and the room grows to what the densest piece so far took.
    const std::size_t run_room = lines_room(run_bytes * 8, schedule.largest);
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
    if (schedule.kept == nullptr) {
        --schedule.bit_slot[block % bit_slots].pieces_left;
    }
}

/// Hands on the formatted pieces due, as many as follow one another.
void hand_on(Schedule& schedule, std::unique_lock<std::mutex>& lock) {
    schedule.writing = true;
    const std::size_t first = schedule.next_write;
    std::size_t end = first;
    while (end < schedule.pieces && end < first + line_slots && schedule.line_slot[end % line_slots].formatted) {
        ++end;
    }
    lock.unlock();
    bool go_on = true;
    for (std::size_t piece = first; piece < end && go_on; ++piece) {
        const LineSlot& slot = schedule.line_slot[piece % line_slots];
        if (slot.length > 0) {
            go_on = (*schedule.output)(std::string_view(slot.lines.get(), slot.length));
        }
    }
    lock.lock();
    for (std::size_t piece = first; piece < end; ++piece) {
        schedule.line_slot[piece % line_slots].formatted = false;
    }
    schedule.next_write = end;
    schedule.writing = false;
    schedule.stopped = schedule.stopped || !go_on;  // nobody reads the rest
}

void work(Schedule& schedule, unsigned worker) {
    std::unique_lock lock(schedule.mutex);
    try {
        for (;;) {
            switch (next_step(schedule)) {
                case Step::end:
                    return;
                case Step::wait:
                    schedule.changed.wait(lock);
                    continue;
                case Step::hand_on:
                    hand_on(schedule, lock);
                    break;
                case Step::format:
                    format(schedule, lock);
                    break;
                case Step::sieve:
                    sieve(schedule, lock, worker);
                    break;
            }
            schedule.changed.notify_all();
        }
    } catch (...) {
        if (!lock.owns_lock()) {
            lock.lock();
        }
        schedule.stopped = true;
        schedule.changed.notify_all();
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
    Schedule schedule;
    if (holds(kept, range.wheel_low, range.high)) {
        schedule.kept = &kept;
        schedule.blocks = kept_blocks(kept);
    } else {
        schedule.range = plan_sieve(range.wheel_low, range.high);
        schedule.blocks = block_count(schedule.range);
        schedule.sieved = std::make_unique_for_overwrite<std::uint8_t[]>(std::min(schedule.blocks, bit_slots) * block_bytes);
    }
    schedule.pieces = schedule.blocks * pieces_per_block;
    schedule.largest = static_cast<std::uint32_t>(range.high);
    schedule.output = &output;
    run_side_by_side([&] { work(schedule, 0); }, [&] { work(schedule, 1); }, schedule.blocks > 1 ? workers : 1);
}

}  // namespace sosu::engine
