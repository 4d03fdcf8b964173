#include "engine/listing_scheduler.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "engine/line_formatter.hpp"
#include "engine/worker_threads.hpp"

namespace sosu::engine {
namespace {

// A block is sieved by one worker, but formatted in pieces by whichever workers are free, and
// the pieces' lines are handed on in order by whichever worker finds the one due formatted and
// nobody handing on. A worker never waits for its own turn: a faster core simply does more of
// the work, and one that waits for the output to take its lines holds back nobody else, who
// format and sieve on ahead into the slots that are free.
constexpr std::size_t pieces_per_block = 8;
constexpr std::size_t piece_bytes = block_bytes / pieces_per_block;
static_assert(piece_bytes % 8 == 0, "pieces of whole words");
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
/// Lines handed on at a time, at most: a file system charges each call more than the bytes it
/// takes, and a mebibyte is written with one call where pieces an eighth of a block take four.
constexpr std::size_t batch_bytes = std::size_t{1} << 20;
constexpr std::size_t batch_pieces = 8;
/// The fewest workers whose listing lets the output take its pages.
constexpr unsigned fewest_workers_for_pages = 4;

/// Blocks whose bits are held at once: one for each worker to sieve, and the ones whose pieces
/// are being formatted.
std::size_t bit_slot_count(unsigned workers) {
    return std::size_t{workers} + 2;
}

/// Pieces whose lines are held at once, formatted or being formatted, until handed on: one
/// being formatted by each worker and as many again formatted ahead, so that the output finds
/// the next piece ready while the workers format the ones after it. bench/run's times and peak
/// memory measure the choice.
std::size_t line_slot_count(unsigned workers) {
    return 2 * std::size_t{workers} + 2;
}

struct BitSlot {
    std::size_t block = none;
    bool sieved = false;
    std::size_t pieces_left = 0;  ///< pieces of the block not yet formatted
    std::vector<std::uint8_t> room;  ///< made when a block is first sieved into it
    std::span<const std::uint8_t> bits;
};

/// The lines of one piece: its slot is free for the piece line_slots.size() further on once
/// those lines are handed on.
struct LineSlot {
    std::size_t piece = none;
    bool formatted = false;  ///< its lines are whole
    std::size_t length = 0;
};

/// Room in whole pages for the lines of `bytes` sieve bytes whose every bit were a prime up to
/// `largest`: a slot never grows, and only the pages its lines reach are ever touched.
std::size_t slot_room(std::size_t bytes, std::uint32_t largest) {
    const std::size_t room = lines_room(bytes * 8, largest);
    return (room + page_bytes - 1) / page_bytes * page_bytes;
}

struct FreePages {
    void operator()(char* pages) const { ::operator delete[](pages, std::align_val_t{page_bytes}); }
};

/// The line slots' memory, one slot after another, so that the pieces handed on together lie in
/// pages of their own that follow one another.
using SlotPages = std::unique_ptr<char[], FreePages>;

SlotPages make_slot_pages(std::size_t bytes) {
    return SlotPages(static_cast<char*>(::operator new[](bytes, std::align_val_t{page_bytes})));
}

/// What the workers share. Every member below the mutex is read and written with it held.
struct Schedule {
    Schedule(const RangeBits& range_bits, const LineOutput& line_output)
        : bits(range_bits),
          output(line_output),
          workers(range_bits.sieve.lanes),
          blocks(block_count(range_bits.sieve)),
          pieces(blocks * pieces_per_block),
          largest(static_cast<std::uint32_t>(range_bits.split.high)),
          line_room(slot_room(std::min(piece_bytes, (range_bits.sieve.bytes + 7) / 8 * 8), largest)),
          line_pages(make_slot_pages(line_room * line_slot_count(workers))),
          bit_slots(std::min(bit_slot_count(workers), blocks)),
          line_slots(line_slot_count(workers)),
          lanes(workers),
          lane_busy(workers, false) {}

    const RangeBits& bits;
    const LineOutput& output;
    const unsigned workers;
    const std::size_t blocks;
    const std::size_t pieces;
    const std::uint32_t largest;
    const std::size_t line_room;  ///< bytes of each line slot's pages
    const SlotPages line_pages;   ///< the lines of slot s from s * line_room on

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<BitSlot> bit_slots;    ///< block b in slot b % bit_slots.size()
    std::vector<LineSlot> line_slots;  ///< piece p in slot p % line_slots.size()
    std::vector<BlockSieve> lanes;     ///< block b sieved in lane b % workers
    std::vector<bool> lane_busy;
    std::size_t next_sieve = 0;
    std::size_t next_piece = 0;
    std::size_t next_write = 0;
    std::size_t waiting = 0;  ///< workers waiting for a step to become possible
    bool writing = false;
    bool stopped = false;
};

BitSlot& bit_slot(Schedule& schedule, std::size_t block) {
    return schedule.bit_slots[block % schedule.bit_slots.size()];
}

const BitSlot& bit_slot(const Schedule& schedule, std::size_t block) {
    return schedule.bit_slots[block % schedule.bit_slots.size()];
}

LineSlot& line_slot(Schedule& schedule, std::size_t piece) {
    return schedule.line_slots[piece % schedule.line_slots.size()];
}

const LineSlot& line_slot(const Schedule& schedule, std::size_t piece) {
    return schedule.line_slots[piece % schedule.line_slots.size()];
}

char* slot_lines(const Schedule& schedule, std::size_t piece) {
    return schedule.line_pages.get() + piece % schedule.line_slots.size() * schedule.line_room;
}

bool lines_ready(const Schedule& schedule, std::size_t piece) {
    const LineSlot& slot = line_slot(schedule, piece);
    return slot.piece == piece && slot.formatted;
}

bool bits_ready(const Schedule& schedule, std::size_t block) {
    const BitSlot& slot = bit_slot(schedule, block);
    return slot.block == block && slot.sieved;
}

/// Whether the slot of `block` is done with the block before it there.
bool bit_slot_free(const Schedule& schedule, std::size_t block) {
    const BitSlot& slot = bit_slot(schedule, block);
    return slot.block == none || (slot.sieved && slot.pieces_left == 0);
}

enum class Step { hand_on, format, sieve, wait, end };

/// What a free worker does next: hand on the lines due, else format the next piece, else sieve
/// the next block, else wait for one of those to become possible.
Step next_step(const Schedule& schedule) {
    if (schedule.stopped || schedule.next_write == schedule.pieces) {
        return Step::end;
    }
    if (!schedule.writing && lines_ready(schedule, schedule.next_write)) {
        return Step::hand_on;
    }
    const std::size_t piece = schedule.next_piece;
    if (piece < schedule.pieces && piece < schedule.next_write + schedule.line_slots.size() &&
        bits_ready(schedule, piece / pieces_per_block)) {
        return Step::format;
    }
    const std::size_t block = schedule.next_sieve;
    if (block < schedule.blocks && bit_slot_free(schedule, block) && !schedule.lane_busy[block % schedule.workers]) {
        return Step::sieve;
    }
    return Step::wait;
}

/// How many waiting workers to wake once a worker has taken a step: one for each further step
/// that can be taken now, all at once, so that a change that frees the work of many sets them
/// going together rather than one after another; but none while the output has half the
/// slots' lines formatted ahead of it. Into an output slower than the workers the slots come
/// free a piece at a time: the workers already running keep them filled, and more woken would
/// only take cores from the output's reader, and cost the one handing on their wake-ups.
std::size_t workers_to_wake(const Schedule& schedule) {
    std::size_t steps = 0;
    if (!schedule.writing && lines_ready(schedule, schedule.next_write)) {
        ++steps;
    }
    for (std::size_t piece = schedule.next_piece; steps < schedule.waiting &&
                                                  piece < schedule.next_write + schedule.line_slots.size() &&
                                                  bits_ready(schedule, piece / pieces_per_block);
         ++piece) {
        ++steps;
    }
    for (std::size_t block = schedule.next_sieve; steps < schedule.waiting && block < schedule.blocks &&
                                                  bit_slot_free(schedule, block) &&
                                                  !schedule.lane_busy[block % schedule.workers];
         ++block) {
        ++steps;
    }
    if (schedule.writing) {
        std::size_t ahead = 0;
        while (ahead < schedule.line_slots.size() / 2 && lines_ready(schedule, schedule.next_write + ahead)) {
            ++ahead;
        }
        if (ahead == schedule.line_slots.size() / 2) {
            return 0;
        }
    }
    return std::min(steps, schedule.waiting);
}

/// Wakes `workers` waiting workers; called without the lock, so that they need not wait for it.
void wake(Schedule& schedule, std::size_t workers) {
    for (; workers > 0; --workers) {
        schedule.changed.notify_one();
    }
}

void sieve(Schedule& schedule, std::unique_lock<std::mutex>& lock) {
    const std::size_t block = schedule.next_sieve++;
    BitSlot& slot = bit_slot(schedule, block);
    slot.block = block;
    slot.sieved = false;
    slot.pieces_left = pieces_per_block;
    const std::size_t lane = block % schedule.workers;
    schedule.lane_busy[lane] = true;
    const std::size_t woken = workers_to_wake(schedule);
    lock.unlock();
    wake(schedule, woken);
    const std::span<const std::uint8_t> bits = block_bits(schedule.bits, block, schedule.lanes[lane], slot.room);
    lock.lock();
    slot.bits = bits;
    slot.sieved = true;
    schedule.lane_busy[lane] = false;
}

void format(Schedule& schedule, std::unique_lock<std::mutex>& lock) {
    const std::size_t piece = schedule.next_piece++;
    const std::size_t block = piece / pieces_per_block;
    BitSlot& bits_slot = bit_slot(schedule, block);
    const std::span<const std::uint8_t> bits = bits_slot.bits;
    LineSlot& slot = line_slot(schedule, piece);
    slot.piece = piece;
    slot.formatted = false;
    const std::size_t woken = workers_to_wake(schedule);
    lock.unlock();
    wake(schedule, woken);
    const std::size_t at = std::min(piece % pieces_per_block * piece_bytes, bits.size());
    const std::span<const std::uint8_t> part = bits.subspan(at, std::min(piece_bytes, bits.size() - at));
    const std::uint64_t first_byte = block_first_byte(schedule.bits.sieve, block) + at;
    char* const lines = slot_lines(schedule, piece);
    slot.length = static_cast<std::size_t>(format_primes(part, first_byte, lines) - lines);
    lock.lock();
    slot.formatted = true;
    --bits_slot.pieces_left;
}

/// Hands on the formatted pieces due while the next are formatted too, in batches that take a
/// file system one call each, and whose slots follow one another: their pages the output may
/// take. What the output has taken is made known to the others, its slots free for them to
/// format ahead into, after each batch where the lock is free, and at the end: the worker
/// handing on never waits for the lock between two batches, since every worker waits for the
/// output.
void hand_on(Schedule& schedule, std::unique_lock<std::mutex>& lock) {
    schedule.writing = true;
    std::size_t piece = schedule.next_write;
    std::size_t end = piece;
    while (lines_ready(schedule, end)) {
        ++end;
    }
    std::size_t woken = workers_to_wake(schedule);
    lock.unlock();
    wake(schedule, woken);
    bool go_on = true;
    std::array<std::string_view, batch_pieces> batch;
    while (go_on && piece < end) {
        std::size_t pieces = 0;
        std::size_t bytes = 0;
        char* const pages = slot_lines(schedule, piece);
        for (; piece < end && pieces < batch.size() && bytes < batch_bytes &&
               (pieces == 0 || piece % schedule.line_slots.size() != 0);
             ++piece) {
            batch[pieces++] = std::string_view(slot_lines(schedule, piece), line_slot(schedule, piece).length);
            bytes += batch[pieces - 1].size();
        }
        const bool pages_given = schedule.workers >= fewest_workers_for_pages;
        go_on = bytes == 0 ||
                schedule.output({.pieces = std::span(batch.data(), pieces),
                                 .pages = pages_given ? std::span(pages, pieces * schedule.line_room) : std::span<char>()});
        if (lock.try_lock()) {
            schedule.next_write = piece;
            while (!schedule.stopped && lines_ready(schedule, end)) {
                ++end;
            }
            // One worker woken at most, who wakes the others it finds work for: each wake-up
            // costs the waker a call into the system, and here the waker is the one every
            // worker waits for.
            woken = std::min<std::size_t>(workers_to_wake(schedule), 1);
            lock.unlock();
            wake(schedule, woken);
        }
    }
    lock.lock();
    schedule.next_write = piece;
    schedule.writing = false;
    schedule.stopped = schedule.stopped || !go_on;  // nobody reads the rest
}

void work(Schedule& schedule) {
    std::unique_lock lock(schedule.mutex);
    try {
        for (;;) {
            switch (next_step(schedule)) {
                case Step::end:
                    schedule.changed.notify_all();
                    return;
                case Step::wait:
                    ++schedule.waiting;
                    schedule.changed.wait(lock);
                    --schedule.waiting;
                    break;
                case Step::hand_on:
                    hand_on(schedule, lock);
                    break;
                case Step::format:
                    format(schedule, lock);
                    break;
                case Step::sieve:
                    sieve(schedule, lock);
                    break;
            }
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
    const std::string_view written(lines.data(), static_cast<std::size_t>(end - lines.data()));
    return written.empty() || output({.pieces = std::span(&written, 1), .pages = {}});
}

}  // namespace

void write_prime_lines(const RangeBits& bits, const LineOutput& output) {
    if (holds_no_candidate(bits.split) || !write_unwheeled_primes(bits.split, output) || !has_wheel_part(bits.split)) {
        return;
    }
    Schedule schedule(bits, output);
    run_workers(schedule.workers, [&](unsigned) { work(schedule); });
}

}  // namespace sosu::engine
