#include "engine/listing_scheduler.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "engine/line_formatter.hpp"
#include "engine/worker_threads.hpp"

namespace sosu::engine {
namespace {

// A block is sieved by one worker, but formatted in pieces by whichever workers are free, and
// the pieces' lines are handed on in order by whichever worker finds the one due formatted and
// nobody handing on. A worker never waits for its own turn: a faster core simply does more of
// the work, and one that waits for the output to take its lines holds back nobody else, who
// format and sieve on ahead into the slots that are free. One that loses its core while
// formatting the piece due would hold back everyone once those slots are full: a worker with
// nothing else to do formats that piece again, and the output takes whichever lines are done
// first (the backup tasks of MapReduce, Dean and Ghemawat, OSDI 2004).
constexpr std::size_t pieces_per_block = 8;
constexpr std::size_t piece_bytes = block_bytes / pieces_per_block;
static_assert(piece_bytes % 8 == 0, "pieces of whole words");
/// Sieve bytes formatted at a time: 64 words, whose lines take at most 49 KB.
constexpr std::size_t run_bytes = 512;
static_assert(piece_bytes % run_bytes == 0, "pieces of whole runs");
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
/// Lines handed on at a time, at most: a file system charges each call more than the bytes it
/// takes, and a mebibyte is written with one call where pieces an eighth of a block take four.
constexpr std::size_t batch_bytes = std::size_t{1} << 20;
constexpr std::size_t batch_pieces = 8;

/// Pieces handed on at a call, at most. A batch holds its slots until the output has taken all
/// of it: with two workers a mebibyte's four pieces would hold four of the six slots, and the
/// other worker, left two to format into, would wait while a pipe's reader takes the bytes as
/// it can. One piece a call frees a slot each time; the file pays a little for its calls. With
/// more workers the others have slots enough.
std::size_t batch_piece_count(unsigned workers) {
    return workers == 2 ? 1 : batch_pieces;
}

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

/// A piece whose formatting has taken this many times the typical is formatted again, in the
/// spare slot, by a worker that has nothing else to do: its worker has likely lost its core (to
/// another program, or to the host of a virtual machine), and once the slots ahead are full
/// every worker waits for it. With fewer than four workers none is formatted again: a worker
/// there is seldom left with nothing to do, and on two cores a pipe's reader needs the time.
constexpr unsigned backup_factor = 4;
constexpr unsigned workers_to_back_up = 4;

struct BitSlot {
    std::size_t block = none;
    bool sieved = false;
    std::size_t pieces_left = 0;  ///< pieces of the block not yet formatted
    std::vector<std::uint8_t> room;  ///< made when a block is first sieved into it
    std::span<const std::uint8_t> bits;
};

using Clock = std::chrono::steady_clock;

/// The lines of one piece: the slot of piece p is the ring's place p % ring.size(), free for the
/// piece ring.size() further on once those lines are handed on. One slot more, the spare, takes
/// the lines of a piece formatted again; it takes that piece's place in the ring if it is done
/// first, and the slot it took the place of is the spare once its own worker is done with it.
struct LineSlot {
    std::size_t piece = none;
    bool formatted = false;  ///< its lines are whole
    Clock::time_point began;  ///< when its piece's formatting began
    std::unique_ptr<char[]> lines;
    std::size_t room = 0;
    std::size_t length = 0;
};

/// What the workers share. Every member below the mutex is read and written with it held.
struct Schedule {
    Schedule(const RangeBits& range_bits, std::string_view unwheeled_lines, const LineOutput& line_output)
        : bits(range_bits),
          unwheeled(unwheeled_lines),
          output(line_output),
          workers(range_bits.sieve.lanes),
          blocks(block_count(range_bits.sieve)),
          pieces(blocks * pieces_per_block),
          largest(static_cast<std::uint32_t>(range_bits.split.high)),
          bit_slots(std::min(bit_slot_count(workers), blocks)),
          line_slots(line_slot_count(workers) + 1),
          ring(line_slot_count(workers)),
          spare(ring.size()),
          lanes(workers),
          lane_busy(workers, false) {
        std::iota(ring.begin(), ring.end(), std::size_t{0});
    }

    const RangeBits& bits;
    const std::string_view unwheeled;  ///< the lines of 2, 3 and 5, ahead of the first piece's
    const LineOutput& output;
    const unsigned workers;
    const std::size_t blocks;
    const std::size_t pieces;
    const std::uint32_t largest;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<BitSlot> bit_slots;    ///< block b in slot b % bit_slots.size()
    std::vector<LineSlot> line_slots;  ///< piece p in slot ring[p % ring.size()], and the spare
    std::vector<std::size_t> ring;
    std::size_t spare;
    std::size_t backup = none;   ///< the piece being formatted again, into the spare
    Clock::duration typical{};   ///< a piece's formatting time, of late
    bool watching = false;       ///< a waiting worker wakes when the piece due is to be formatted again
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
    return schedule.line_slots[schedule.ring[piece % schedule.ring.size()]];
}

const LineSlot& line_slot(const Schedule& schedule, std::size_t piece) {
    return schedule.line_slots[schedule.ring[piece % schedule.ring.size()]];
}

bool lines_ready(const Schedule& schedule, std::size_t piece) {
    const LineSlot& slot = line_slot(schedule, piece);
    return slot.piece == piece && slot.formatted;
}

bool bits_ready(const Schedule& schedule, std::size_t block) {
    const BitSlot& slot = bit_slot(schedule, block);
    return slot.block == block && slot.sieved;
}

/// Whether the slot of `block` is done with the block before it there: each of its pieces
/// formatted, and none being formatted again.
bool bit_slot_free(const Schedule& schedule, std::size_t block) {
    const BitSlot& slot = bit_slot(schedule, block);
    return slot.block == none || (slot.sieved && slot.pieces_left == 0 &&
                                  (schedule.backup == none || schedule.backup / pieces_per_block != slot.block));
}

/// When the piece due, still being formatted, is to be formatted again (see backup_factor): none
/// while the output is taking lines, while another piece is formatted again or the spare slot's
/// own worker is still at it, or before a piece has been timed.
std::optional<Clock::time_point> backup_time(const Schedule& schedule) {
    if (schedule.workers < workers_to_back_up || schedule.writing || schedule.backup != none ||
        schedule.next_write == schedule.pieces || schedule.typical == Clock::duration{}) {
        return std::nullopt;
    }
    const LineSlot& spare = schedule.line_slots[schedule.spare];
    if (spare.piece != none && !spare.formatted) {
        return std::nullopt;
    }
    const LineSlot& due = line_slot(schedule, schedule.next_write);
    if (due.piece != schedule.next_write || due.formatted) {
        return std::nullopt;
    }
    return due.began + backup_factor * schedule.typical;
}

enum class Step { hand_on, format, sieve, back_up, wait, end };

/// What a free worker does next: hand on the lines due, else format the next piece, else sieve
/// the next block, else format the piece due again if its time has come, else wait for one of
/// those to become possible.
Step next_step(const Schedule& schedule) {
    if (schedule.stopped || schedule.next_write == schedule.pieces) {
        return Step::end;
    }
    if (!schedule.writing && lines_ready(schedule, schedule.next_write)) {
        return Step::hand_on;
    }
    const std::size_t piece = schedule.next_piece;
    if (piece < schedule.pieces && piece < schedule.next_write + schedule.ring.size() &&
        bits_ready(schedule, piece / pieces_per_block)) {
        return Step::format;
    }
    const std::size_t block = schedule.next_sieve;
    if (block < schedule.blocks && bit_slot_free(schedule, block) && !schedule.lane_busy[block % schedule.workers]) {
        return Step::sieve;
    }
    if (const auto at = backup_time(schedule); at && Clock::now() >= *at) {
        return Step::back_up;
    }
    return Step::wait;
}

/// How many waiting workers to wake once a worker has taken a step: one for each further step
/// that can be taken now, all at once, so that a change that frees the work of many sets them
/// going together rather than one after another; but none while the output has half the
/// slots' lines formatted ahead of it and another worker is at work. Into an output slower than
/// the workers the slots come free a piece at a time: the workers already running keep them
/// filled, and more woken would only take cores from the output's reader, and cost the one
/// handing on their wake-ups. With every other worker waiting, nobody would fill them.
std::size_t workers_to_wake(const Schedule& schedule) {
    std::size_t steps = 0;
    if (!schedule.writing && lines_ready(schedule, schedule.next_write)) {
        ++steps;
    }
    for (std::size_t piece = schedule.next_piece; steps < schedule.waiting &&
                                                  piece < schedule.next_write + schedule.ring.size() &&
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
    if (schedule.writing && schedule.waiting + 1 < schedule.workers) {
        std::size_t ahead = 0;
        while (ahead < schedule.ring.size() / 2 && lines_ready(schedule, schedule.next_write + ahead)) {
            ++ahead;
        }
        if (ahead == schedule.ring.size() / 2) {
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

/// Gives `slot` room for `room` bytes, keeping its first `used` bytes.
void grow(LineSlot& slot, std::size_t used, std::size_t room) {
    auto larger = std::make_unique_for_overwrite<char[]>(room);
    std::copy_n(slot.lines.get(), used, larger.get());
    slot.lines = std::move(larger);
    slot.room = room;
}

/// Formats the lines of `piece`, whose block's bits are `bits`, into `slot`.
void format_lines(Schedule& schedule, std::size_t piece, std::span<const std::uint8_t> bits, LineSlot& slot) {
    const std::size_t block = piece / pieces_per_block;
    const std::size_t at = std::min(piece % pieces_per_block * piece_bytes, bits.size());
    const std::span<const std::uint8_t> part = bits.subspan(at, std::min(piece_bytes, bits.size() - at));
    const std::uint64_t first_byte = block_first_byte(schedule.bits.sieve, block) + at;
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
}

void format(Schedule& schedule, std::unique_lock<std::mutex>& lock) {
    const std::size_t piece = schedule.next_piece++;
    const std::size_t block = piece / pieces_per_block;
    BitSlot& bits_slot = bit_slot(schedule, block);
    const std::span<const std::uint8_t> bits = bits_slot.bits;
    LineSlot& slot = line_slot(schedule, piece);
    slot.piece = piece;
    slot.formatted = false;
    slot.began = Clock::now();
    std::size_t woken = workers_to_wake(schedule);
    if (woken == 0 && schedule.waiting > 0 && !schedule.watching && piece == schedule.next_write &&
        backup_time(schedule)) {
        woken = 1;  // to watch the piece due, which every waiting worker may come to wait for
    }
    lock.unlock();
    wake(schedule, woken);
    format_lines(schedule, piece, bits, slot);
    lock.lock();
    // A running mean of the last eight or so, a straggler counted as twice the typical at most,
    // so that one does not raise the bar for the next.
    const Clock::duration took = Clock::now() - slot.began;
    schedule.typical = schedule.typical == Clock::duration{}
                           ? took
                           : schedule.typical + (std::min(took, 2 * schedule.typical) - schedule.typical) / 8;
    slot.formatted = true;
    --bits_slot.pieces_left;
}

/// Formats the piece due again, into the spare slot, whose lines the output takes if they are
/// done first. The piece's bits are kept meanwhile (bit_slot_free).
void back_up(Schedule& schedule, std::unique_lock<std::mutex>& lock) {
    const std::size_t piece = schedule.next_write;
    const std::span<const std::uint8_t> bits = bit_slot(schedule, piece / pieces_per_block).bits;
    LineSlot& slot = schedule.line_slots[schedule.spare];
    slot.piece = piece;
    slot.formatted = false;
    schedule.backup = piece;
    lock.unlock();
    format_lines(schedule, piece, bits, slot);
    lock.lock();
    slot.formatted = true;
    schedule.backup = none;
    if (const LineSlot& regular = line_slot(schedule, piece); regular.piece == piece && !regular.formatted) {
        std::swap(schedule.ring[piece % schedule.ring.size()], schedule.spare);
    }
}

/// Hands on the formatted pieces due while the next are formatted too, in batches that take a
/// file system one call each. What the output has taken is made known to the others, its slots
/// free for them to format ahead into, after each batch where the lock is free, and at the end:
/// the worker handing on never waits for the lock between two batches, since every worker
/// waits for the output.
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
    std::array<std::string_view, batch_pieces + 1> batch;
    const std::size_t most = batch_piece_count(schedule.workers);
    while (go_on && piece < end) {
        std::size_t pieces = 0;
        std::size_t bytes = 0;
        if (piece == 0 && !schedule.unwheeled.empty()) {
            batch[pieces++] = schedule.unwheeled;
            bytes += schedule.unwheeled.size();
        }
        for (const std::size_t first = piece; piece < end && piece - first < most && bytes < batch_bytes; ++piece) {
            const LineSlot& slot = line_slot(schedule, piece);
            batch[pieces++] = std::string_view(slot.lines.get(), slot.length);
            bytes += slot.length;
        }
        go_on = bytes == 0 || schedule.output(std::span(batch.data(), pieces));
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
                case Step::wait: {
                    ++schedule.waiting;
                    const auto at = backup_time(schedule);
                    if (at && !schedule.watching) {
                        schedule.watching = true;
                        schedule.changed.wait_until(lock, *at);
                        schedule.watching = false;
                    } else {
                        schedule.changed.wait(lock);
                    }
                    --schedule.waiting;
                    break;
                }
                case Step::back_up:
                    back_up(schedule, lock);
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

/// Room for the lines of 2, 3 and 5, which have no bits in the sieve.
using UnwheeledLines = std::array<char, 3 * 3 + format_slack>;

/// Formats into `lines` those of 2, 3 and 5 that lie in `range`.
std::string_view format_unwheeled_primes(const WheelSplit& range, UnwheeledLines& lines) {
    char* end = lines.data();
    for (std::uint32_t prime : unwheeled_primes) {
        if (contains(range, prime)) {
            end = format_line(prime, end);
        }
    }
    return {lines.data(), static_cast<std::size_t>(end - lines.data())};
}

}  // namespace

void write_prime_lines(const RangeBits& bits, const LineOutput& output) {
    if (holds_no_candidate(bits.split)) {
        return;
    }
    // Given with the first piece's lines rather than ahead of the workers: an output that must
    // wait before its first lines (for the count line) waits while the workers start.
    UnwheeledLines room{};
    const std::string_view unwheeled = format_unwheeled_primes(bits.split, room);
    if (!has_wheel_part(bits.split)) {
        if (!unwheeled.empty()) {
            output(std::span(&unwheeled, 1));
        }
        return;
    }
    Schedule schedule(bits, unwheeled, output);
    run_workers(schedule.workers, [&](unsigned) { work(schedule); });
}

}  // namespace sosu::engine
