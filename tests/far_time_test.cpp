// The result file is named after the clock's seconds at any time the clock can hold, also
// where a count of nanoseconds since 1970 in 64 bits has run out (before 1677-09-21 and after
// 2262-04-11). The clock is set with faketime (package faketime). The Windows build's clock,
// which faketime cannot set under Wine, is turned into the name by a function that
// tests/clock_test.cpp checks at the same times.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogue/texts.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

using namespace std::chrono;

TEST(FarTime, TheFileIsNamedAfterTheClocksSeconds) {
    if (std::system("faketime -f '2000-01-01 00:00:00' true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "faketime cannot run here (package faketime missing?)";
    }
    struct Case {
        const char* time;  // UTC
        sys_seconds when;
    };
    const Case cases[] = {
        {"1677-09-21 00:12:43", sys_days(1677y / September / 21) + 12min + 43s},
        {"2262-04-11 23:47:17", sys_days(2262y / April / 11) + 23h + 47min + 17s},
        {"9999-12-31 23:59:59", sys_days(9999y / December / 31) + 23h + 59min + 59s},
    };
    // faketime is preloaded before a sanitized build's own runtime, which would refuse to start.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    const std::string sanitizer_order = "ASAN_OPTIONS=" +
                                        std::string(asan_options ? asan_options : "") +
                                        ":verify_asan_link_order=0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ScratchDirectory here;
        RunSetup setup(here.path());
        // The clock stands still at that time; the program's timers keep the real one.
        setup.wrapper = {"env", "TZ=UTC", sanitizer_order,
                         "faketime", "--exclude-monotonic", "-f", c.time};
        const Outcome result = run_program("10\n20\n0\n1\n", setup);
        const std::string name = std::to_string(c.when.time_since_epoch().count());
        const std::string primes = listing(reference_primes(10, 20));
        EXPECT_PRED_FORMAT2(same_bytes, result.output,
                            range_prompts() + primes + shown(texts::file_prompt) +
                                shown(texts::name_line, name) + shown(texts::continue_prompt) +
                                shown(texts::end_notice));
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(entries(here.path()), std::vector<std::string>{name});
        EXPECT_PRED_FORMAT2(same_bytes, read_file(here.path() / name), primes);
    }
}

}  // namespace
}  // namespace sosu::testing
