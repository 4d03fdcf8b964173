// The program under the limits a user may set in the shell: a small stack, and too little
// memory for a listing, on the console or into the result file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogue/texts.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/result_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

TEST(ResourceLimits, A64KiBStackIsEnough) {
    // Wide enough a range for both the search and the listing to start their second worker,
    // whose stack the limit sizes too.
    ScratchDirectory directory;
    RunSetup setup(directory.path());
    setup.stack_limit = 64 * 1024;
    const Outcome result = run_program("1\n1000000\n1\n1\n", setup);
    EXPECT_PRED_FORMAT2(same_bytes, result.output,
                        range_prompts() + listing(reference_primes(1, 1000000)) +
                            shown(texts::file_prompt) + shown(texts::continue_prompt) +
                            shown(texts::end_notice));
    EXPECT_EQ(result.end_signal, 0);
    EXPECT_EQ(result.exit_status, 1);
}

TEST(ResourceLimits, MemoryRunningOutEndsTheProgramWithStatusOne) {
#if defined(SOSU_PROGRAM_SANITIZED)
    // A program built with the sanitizers reserves terabytes of address space for its shadow
    // memory and cannot start under any such limit.
    GTEST_SKIP() << "the sanitizers cannot run under an address space limit";
#endif
    // Just above what the program takes to start and count the whole int range (about 3.4 MB of
    // address space), below what its listing takes on top of that, with any number of workers
    // and whatever the stack limit sizes their threads at: the listing's first allocations fail.
    constexpr std::uint64_t limit_kib = 3800;
    ScratchDirectory directory;
    RunSetup setup(directory.path());
    setup.memory_limit = limit_kib * 1024;
    setup.output_tail = 1U << 20;  // should the memory last, the listing is 1.2 GB
    const Outcome result = run_program("-2147483648\n2147483647\n0\n1\n", setup);
    EXPECT_EQ(result.end_signal, 0);
    EXPECT_EQ(result.exit_status, 1);
    // The end notice comes where the listing was cut short, after whole lines of its head:
    // neither the file prompt nor the continue prompt is reached.
    const std::string head = range_prompts() + shown(texts::count_line, 105097565);
    const std::string end_notice = shown(texts::end_notice);
    ASSERT_TRUE(result.output.starts_with(head) && result.output.ends_with(end_notice))
        << "no end notice where the listing was cut short:\n" << result.output.substr(0, 4096);
    const std::string primes_shown =
        result.output.substr(head.size(), result.output.size() - head.size() - end_notice.size());
    std::string first_primes;
    for (int prime : reference_sieve(2, 1000000)) {
        first_primes += std::to_string(prime) + "\r\n";
    }
    EXPECT_TRUE(first_primes.starts_with(primes_shown) &&
                (primes_shown.empty() || primes_shown.ends_with("\r\n")))
        << "not whole lines of the listing's head: " << primes_shown.substr(0, 4096);
    // Nothing was left behind, not even a file under a name of its own.
    EXPECT_TRUE(entries(directory.path()).empty());
}

TEST(ResourceLimits, MemoryRunningOutWhileTheFileIsWrittenIsAFailedWrite) {
#if defined(SOSU_PROGRAM_SANITIZED)
    GTEST_SKIP() << "the sanitizers cannot run under an address space limit";
#endif
    // Just above the least address space limit at which the console's listing is whole, it has
    // the memory it takes and the file's does not (its output's buffer comes on top): there the
    // write fails as a write fails on a full disk, with the failure notice, no file left, and
    // the dialogue going on to the continue prompt. The limit is found by halving (more memory
    // never cuts the listing short), and raised from there a KiB at a time, for a narrow gap,
    // until the file is written.
    const std::string listed = range_prompts() + listing(reference_primes(1, 1000000)) +
                               shown(texts::file_prompt);
    const auto run_under = [](std::uint64_t limit_kib, const ScratchDirectory& directory) {
        RunSetup setup(directory.path());
        setup.memory_limit = limit_kib * 1024;
        return run_program("1\n1000000\n0\n1\n", setup);
    };
    std::uint64_t cut_short_kib = 1024;
    std::uint64_t whole_kib = 32768;
    while (whole_kib - cut_short_kib > 1) {
        const std::uint64_t limit_kib = (cut_short_kib + whole_kib) / 2;
        const ScratchDirectory directory;
        (run_under(limit_kib, directory).output.starts_with(listed) ? whole_kib : cut_short_kib) = limit_kib;
    }
    int failed_writes = 0;
    bool written = false;
    for (std::uint64_t limit_kib = whole_kib; !written && limit_kib <= whole_kib + 1024; ++limit_kib) {
        SCOPED_TRACE(std::to_string(limit_kib) + " KiB");
        const ScratchDirectory directory;
        const Outcome result = run_under(limit_kib, directory);
        const std::string name = name_shown(result.output);
        if (name.empty()) {
            ASSERT_TRUE(entries(directory.path()).empty());
            continue;
        }
        const std::string named = listed + shown(texts::name_line, name);
        const std::string end = shown(texts::continue_prompt) + shown(texts::end_notice);
        if (result.output == named + shown(texts::failure_notice) + end) {
            ++failed_writes;
            ASSERT_EQ(result.exit_status, 1);
            ASSERT_TRUE(entries(directory.path()).empty());
            continue;
        }
        // The first limit at which the file is written.
        EXPECT_PRED_FORMAT2(same_bytes, result.output, named + end);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(entries(directory.path()), std::vector<std::string>{name});
        EXPECT_PRED_FORMAT2(same_bytes, read_file(directory.path() / name),
                            listing(reference_primes(1, 1000000)));
        written = true;
    }
    EXPECT_TRUE(written) << "no file written within a MiB above " << whole_kib << " KiB";
    EXPECT_GT(failed_writes, 0) << "no limit let the console's listing through and stopped the file's";
}

}  // namespace
}  // namespace sosu::testing
