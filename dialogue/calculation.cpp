#include "dialogue/calculation.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "dialogue/result_file.hpp"
#include "dialogue/texts.hpp"
#include "engine/counted_listing.hpp"
#include "engine/listing_scheduler.hpp"
#include "platform/clock.hpp"
#include "platform/cores.hpp"
#include "platform/files.hpp"

namespace sosu::dialogue {
namespace {

/// The workers of a range's count and listing: as many as the cores the program may use, which
/// the system is asked for only where the range has blocks to share; a short range runs on this
/// thread alone.
unsigned workers_for(int x, int y) {
    return engine::block_count(x, y) > 1 ? platform::usable_cores() : 1;
}

/// The fewest workers with which a pipe's writes pay for reading their lines first, most of them
/// made on the other workers' cores: on two cores the reading takes the time the lines need,
/// and on three it gained nothing (bench/run's pipe rows).
constexpr unsigned workers_to_warm_pipe_writes = 4;

/// Writes the count line, and tells the output of the lines' bytes that follow it where they
/// are known, so that a file written into sets their room aside.
void write_count_line(platform::BufferedOutput& out, std::string_view count_line,
                      std::optional<std::uint64_t> line_bytes) {
    write_text(out, count_line);
    if (line_bytes) {
        out.expect(*line_bytes);
    }
}

/// The prime lines into `out`, until it fails: nobody reads the rest.
engine::LineOutput lines_into(platform::BufferedOutput& out) {
    return [&out](std::span<const std::string_view> pieces) {
        out.write(pieces);
        return !out.failed();
    };
}

}  // namespace

void write_listing(platform::BufferedOutput& out, const Listing& listing) {
    write_count_line(out, listing.count_line, listing.line_bytes);
    engine::write_prime_lines(listing.bits, lines_into(out));
}

bool run_calculation(Console& console) {
    say(console, texts::range_prompt);
    const std::optional<int> x = ask(console, texts::lower_bound_prompt);
    if (!x) {
        return false;
    }
    const std::optional<int> y = ask(console, texts::upper_bound_prompt);
    if (!y) {
        return false;
    }
    // The count line heads the listing; a wide range's first lines are made while it is
    // counted. A narrow range's sieve bits come with its count, so its listings need not sieve
    // again.
    const unsigned workers = workers_for(*x, *y);
    console.out.warm_pipe_writes(workers >= workers_to_warm_pipe_writes);
    engine::RangeCount counted = engine::count_and_list(
        *x, *y, workers,
        [&](std::int64_t count, std::optional<std::uint64_t> line_bytes) {
            write_count_line(console.out, texts::fill(texts::count_line, count), line_bytes);
        },
        lines_into(console.out));
    const Listing listing{texts::fill(texts::count_line, counted.count), std::move(counted.bits), counted.line_bytes};
    const FileOffer offer = offer_result_file(
        console, [&](platform::BufferedOutput& file) { write_listing(file, listing); },
        platform::current_time, platform::system_files());
    return offer.answered;
}

}  // namespace sosu::dialogue
