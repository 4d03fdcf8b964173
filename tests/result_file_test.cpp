// What may stand under the result file's name, and what may happen while the file is written:
// a file under a time name always holds a whole listing, and nothing else is written to.

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "dialogue/texts.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/result_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

namespace fs = std::filesystem;

/// The transcript of 10 to 20 with the answer 0 and then 1, the file named `name`.
std::string transcript_of_10_to_20(const std::string& name, bool failed) {
    return range_prompts() + listing(reference_primes(10, 20)) + shown(texts::file_prompt) +
           shown(texts::name_line, name) + (failed ? shown(texts::failure_notice) : "") +
           shown(texts::continue_prompt) + shown(texts::end_notice);
}

class ResultFileSafety : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return directory.path() / name; }
    ScratchDirectory directory;
};

TEST_F(ResultFileSafety, ALinkUnderTheNameIsReplacedAndNeverFollowed) {
    ScratchDirectory elsewhere;
    const fs::path victim = elsewhere.path() / "victim";
    const fs::path missing = elsewhere.path() / "missing";
    const std::string victim_bytes = "another user's file\n";
    for (const fs::path& target : {victim, missing}) {
        SCOPED_TRACE(target.string());
        ScratchDirectory here;
        std::ofstream(victim, std::ios::binary) << victim_bytes;
        for (const std::string& name : names_of_the_coming_minute()) {
            fs::create_symlink(target, here.path() / name);
        }
        const Outcome result = run_program("10\n20\n0\n1\n", RunSetup(here.path()));
        const std::string name = name_shown(result.output);
        ASSERT_FALSE(name.empty());
        EXPECT_PRED_FORMAT2(same_bytes, result.output, transcript_of_10_to_20(name, false));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(here.path() / name)));
        EXPECT_PRED_FORMAT2(same_bytes, read_file(here.path() / name),
                            listing(reference_primes(10, 20)));
        EXPECT_PRED_FORMAT2(same_bytes, read_file(victim), victim_bytes);
        EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
    }
}

TEST_F(ResultFileSafety, AFifoUnderTheNameGetsTheFailureNoticeWithoutWaiting) {
    for (const std::string& name : names_of_the_coming_minute()) {
        ASSERT_EQ(mkfifo(at(name).c_str(), 0666), 0);
    }
    RunSetup setup(directory.path());
    setup.time_limit = std::chrono::seconds(5);  // far beyond what the run takes
    const Outcome result = run_program("10\n20\n0\n1\n", setup);
    EXPECT_FALSE(result.timed_out) << "the program waited at the FIFO";
    const std::string name = name_shown(result.output);
    EXPECT_PRED_FORMAT2(same_bytes, result.output, transcript_of_10_to_20(name, true));
    EXPECT_EQ(result.exit_status, 1);
    for (const std::string& entry : entries(directory.path())) {
        EXPECT_TRUE(fs::is_fifo(at(entry))) << entry;
    }
}

TEST_F(ResultFileSafety, AFileThisUserMayNotWriteIsKept) {
    RunSetup setup(directory.path());
    if (geteuid() == 0) {
        // Root may write any file: the program runs as a user who may not.
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr) {
            GTEST_SKIP() << "running as root, and there is no user 'nobody' to run the program as";
        }
        setup.user = RunSetup::User{nobody->pw_uid, nobody->pw_gid};
        fs::permissions(directory.path(), fs::perms::all);
    }
    const std::string kept = "kept\n";
    for (const std::string& name : names_of_the_coming_minute()) {
        std::ofstream(at(name), std::ios::binary) << kept;
        fs::permissions(at(name), fs::perms::owner_read | fs::perms::group_read |
                                      fs::perms::others_read);
    }
    const Outcome result = run_program("10\n20\n0\n1\n", setup);
    if (result.exit_status == 126 && result.output.empty()) {
        GTEST_SKIP() << "the program cannot be started as user 'nobody' from here";
    }
    const std::string name = name_shown(result.output);
    EXPECT_PRED_FORMAT2(same_bytes, result.output, transcript_of_10_to_20(name, true));
    for (const std::string& entry : entries(directory.path())) {
        EXPECT_PRED_FORMAT2(same_bytes, read_file(at(entry)), kept) << entry;
    }
}

TEST_F(ResultFileSafety, AFileSizeLimitIsAWriteFailureAndTheDialogueGoesOn) {
    // SIGXFSZ keeps its default action, as a shell leaves it.
    RunSetup setup(directory.path());
    setup.file_size_limit = 100000;
    const Outcome result = run_program("1\n1000000\n0\n0\n10\n20\n1\n1\n", setup);
    const std::string first = range_prompts() + listing(reference_primes(1, 1000000)) +
                              shown(texts::file_prompt);
    const std::string name = name_shown(result.output);
    EXPECT_PRED_FORMAT2(same_bytes, result.output,
                        first + shown(texts::name_line, name) + shown(texts::failure_notice) +
                            shown(texts::continue_prompt) + shown(texts::continue_notice) +
                            range_prompts() + listing(reference_primes(10, 20)) +
                            shown(texts::file_prompt) + shown(texts::continue_prompt) +
                            shown(texts::end_notice));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(entries(directory.path()).empty());
}

TEST_F(ResultFileSafety, AnInterruptDuringTheWriteLeavesNoFile) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        ScratchDirectory here;
        RunSetup setup(here.path());
        setup.output_tail = 4096;  // the listing of the whole range is 1.2 GB
        setup.signal = signal_number;
        // Sent once the file is well under way: 16 MB of its 1.2 GB written.
        setup.send_signal_when = [&] { return largest_file(here.path()) > (16U << 20); };
        const Outcome result = run_program("-2147483648\n2147483647\n0\n1\n", setup);
        EXPECT_EQ(result.end_signal, signal_number);
        EXPECT_TRUE(entries(here.path()).empty());
        // The name was on the console before the file was begun.
        const std::string name = name_shown(result.output);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(ends_with_name(result.output, name));
    }
}

TEST_F(ResultFileSafety, TwoRunsInOneSecondLeaveOneWholeListing) {
    struct Range {
        int x, y;
    };
    // Listings of about the same length whose every line differs, each long enough (17 MB)
    // for two writes of it at once to overlap.
    const Range ranges[2] = {{1, 30000000}, {30000001, 60000000}};
    std::string listings[2];
    for (int i = 0; i < 2; ++i) {
        listings[i] = listing(reference_sieve(ranges[i].x, ranges[i].y));
    }
    // Both runs are held at the file prompt and answer it together, just after a second has
    // begun, so that both take the same name; a pairing that straddles a second is tried again.
    // Two writes at once do not always overlap: three pairings make it near certain that one
    // does.
    int pairings = 0;
    for (int attempt = 0; attempt < 10 && pairings < 3; ++attempt) {
        ScratchDirectory here;
        std::chrono::system_clock::time_point release_at;
        std::barrier both_held(2, [&]() noexcept {
            release_at = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) +
                         std::chrono::milliseconds(20);
        });
        Outcome results[2];
        std::thread runs[2];
        for (int i = 0; i < 2; ++i) {
            runs[i] = std::thread([&, i] {
                RunSetup setup(here.path());
                setup.held_until_shown = shown(texts::file_prompt);
                setup.held_input = "0\n1\n";
                setup.release = [&] {
                    both_held.arrive_and_wait();
                    std::this_thread::sleep_until(release_at);
                };
                results[i] = run_program(
                    std::to_string(ranges[i].x) + "\n" + std::to_string(ranges[i].y) + "\n",
                    setup);
            });
        }
        for (std::thread& run : runs) {
            run.join();
        }
        const std::string names[2] = {name_shown(results[0].output),
                                      name_shown(results[1].output)};
        ASSERT_FALSE(names[0].empty());
        if (names[0] != names[1]) {
            continue;
        }
        ++pairings;
        ASSERT_EQ(entries(here.path()), std::vector<std::string>{names[0]});
        const std::string file = read_file(here.path() / names[0]);
        ASSERT_TRUE(file == listings[0] || file == listings[1])
            << "a file of " << file.size() << " bytes, which is neither listing";
    }
    EXPECT_EQ(pairings, 3) << "runs released together did not take the same name";
}

}  // namespace
}  // namespace sosu::testing
