// What may stand under the result file's name, and what may happen while the file is written:
// a file under a time name always holds a whole listing, and nothing else is written to.

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

/// The user 'nobody', for a program that is to run as another user than the suite's.
std::optional<RunSetup::User> user_nobody() {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
        return std::nullopt;
    }
    return RunSetup::User{nobody->pw_uid, nobody->pw_gid};
}

/// Whether a run as another user could not even start, so that its test says nothing.
bool not_started(const Outcome& result) {
    return result.exit_status == 126 && result.output.empty();
}

/// The process whose working directory is `directory`, or 0.
pid_t process_in(const fs::path& directory) {
    const fs::path wanted = fs::canonical(directory);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string number = entry.path().filename().string();
        std::error_code gone;
        if (number.find_first_not_of("0123456789") == std::string::npos &&
            fs::read_symlink(entry.path() / "cwd", gone) == wanted) {
            return static_cast<pid_t>(std::stol(number));
        }
    }
    return 0;
}

/// The line of /proc/<pid>/status that begins with `field`, such as "PPid:"; empty when the
/// process or the line is not there.
std::string status_line(const std::string& pid, const std::string& field) {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return line;
        }
    }
    return {};
}

/// The child of `parent` that is process 1 of a PID namespace of its own, or 0.
pid_t process_one_under(pid_t parent) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string number = entry.path().filename().string();
        if (number.find_first_not_of("0123456789") == std::string::npos &&
            status_line(number, "PPid:") == "PPid:\t" + std::to_string(parent) &&
            status_line(number, "NSpid:").ends_with("\t1")) {
            return static_cast<pid_t>(std::stol(number));
        }
    }
    return 0;
}

/// The command that starts the program as process 1 of a new PID namespace, with /proc of
/// that namespace, and waits for it; empty when the system refuses such namespaces here.
/// Without root, a user namespace gives the rights to make it where the system allows. The
/// program is killed with the command, at a test's time limit: nothing else could end it.
std::vector<std::string> pid_namespace_wrapper() {
    std::vector<std::string> wrapper = {"unshare", "--pid", "--fork", "--mount-proc",
                                        "--kill-child"};
    if (geteuid() != 0) {
        wrapper.insert(wrapper.begin() + 1, {"--user", "--map-root-user"});
    }
    std::string probe;
    for (const std::string& part : wrapper) {
        probe += part + " ";
    }
    if (std::system((probe + "true >/dev/null 2>&1").c_str()) != 0) {
        return {};
    }
    return wrapper;
}

/// strace with `options`, writing its trace nowhere, as a wrapper that makes system calls of
/// the program fail (-e inject); empty when strace is missing or may not trace here.
std::vector<std::string> strace_wrapper(const std::vector<std::string>& options) {
    if (std::system("strace -f -e quiet=all -o /dev/null true >/dev/null 2>&1") != 0) {
        return {};
    }
    std::vector<std::string> wrapper = {"strace", "-f", "-e", "quiet=all", "-o", "/dev/null"};
    wrapper.insert(wrapper.end(), options.begin(), options.end());
    return wrapper;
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
        setup.user = user_nobody();
        if (!setup.user) {
            GTEST_SKIP() << "running as root, and there is no user 'nobody' to run the program as";
        }
        fs::permissions(directory.path(), fs::perms::all);
    }
    const std::string kept = "kept\n";
    for (const std::string& name : names_of_the_coming_minute()) {
        std::ofstream(at(name), std::ios::binary) << kept;
        fs::permissions(at(name), fs::perms::owner_read | fs::perms::group_read |
                                      fs::perms::others_read);
    }
    const Outcome result = run_program("10\n20\n0\n1\n", setup);
    if (not_started(result)) {
        GTEST_SKIP() << "the program cannot be started as user 'nobody' from here";
    }
    const std::string name = name_shown(result.output);
    EXPECT_PRED_FORMAT2(same_bytes, result.output, transcript_of_10_to_20(name, true));
    for (const std::string& entry : entries(directory.path())) {
        EXPECT_PRED_FORMAT2(same_bytes, read_file(at(entry)), kept) << entry;
    }
}

TEST_F(ResultFileSafety, AFileSizeLimitIsAWriteFailureAndTheDialogueGoesOn) {
    // SIGXFSZ keeps its default action, as a shell leaves it. The limit cuts the file at its
    // first write, or far into it; either way nothing is left and the next calculation follows.
    struct Case {
        std::uint64_t limit;
        int y;
    };
    for (const Case c : {Case{1000, 100000}, Case{100000, 1000000}}) {
        SCOPED_TRACE(std::to_string(c.limit) + " bytes");
        ScratchDirectory here;
        RunSetup setup(here.path());
        setup.file_size_limit = c.limit;
        const Outcome result = run_program("1\n" + std::to_string(c.y) + "\n0\n0\n10\n20\n1\n1\n", setup);
        const std::string first = range_prompts() + listing(reference_primes(1, c.y)) +
                                  shown(texts::file_prompt);
        const std::string name = name_shown(result.output);
        EXPECT_PRED_FORMAT2(same_bytes, result.output,
                            first + shown(texts::name_line, name) + shown(texts::failure_notice) +
                                shown(texts::continue_prompt) + shown(texts::continue_notice) +
                                range_prompts() + listing(reference_primes(10, 20)) +
                                shown(texts::file_prompt) + shown(texts::continue_prompt) +
                                shown(texts::end_notice));
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(entries(here.path()).empty());
    }
}

TEST_F(ResultFileSafety, ASignalThatWouldEndTheProgramDuringTheWriteLeavesNoFile) {
    // Every signal whose default action ends a program and that a program may catch. Aside:
    // SIGXFSZ, which the program ignores so that a file size limit is a failed write.
    const std::vector<int> ending = {
        SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT,  SIGBUS,   SIGFPE,
        SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM,   SIGTERM,  SIGSTKFLT, SIGXCPU,
        SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSYS,   SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
    // A sanitized build's own reports of faults would take SIGSEGV, SIGBUS and SIGFPE, and the
    // program leaves a signal that something else handles alone: the sanitizer lets them be.
    setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0", 1);
    std::set<std::string> temporary_names;
    for (int signal_number : ending) {
        SCOPED_TRACE(std::string(strsignal(signal_number)) + " (" +
                     std::to_string(signal_number) + ")");
        ScratchDirectory here;
        RunSetup setup(here.path());
        setup.output_tail = 4096;  // the listing is 115 MB
        setup.core_limit = 0;      // no core file beside the result file
        setup.signal = signal_number;
        std::string temporary;
        setup.send_signal_when = once_a_file_is_under_way(here.path(), temporary);
        const Outcome result = run_program("1\n200000000\n0\n1\n", setup);
        EXPECT_EQ(result.end_signal, signal_number);
        EXPECT_TRUE(entries(here.path()).empty());
        // The name was on the console before the file was begun.
        const std::string name = name_shown(result.output);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(ends_with_name(result.output, name));
        EXPECT_TRUE(is_temporary_name_of(temporary, name)) << temporary;
        temporary_names.insert(temporary);
    }
    EXPECT_EQ(temporary_names.size(), ending.size()) << "two runs wrote under the same name";
}

TEST_F(ResultFileSafety, AsProcessOneASignalDuringTheWriteLeavesNoFileAndEndsTheProgram) {
    // A container's first process is process 1 of its PID namespace, for which the kernel
    // drops every signal left to its default action: the program ends itself, with the status
    // a shell gives an end by the signal, 128 + its number. unshare exits with that status.
    const std::vector<std::string> wrapper = pid_namespace_wrapper();
    if (wrapper.empty()) {
        GTEST_SKIP() << "this system refuses a new PID namespace here (unshare --pid failed)";
    }
    // An interrupt, a container's stop, one that dumps core, and one of each other kind.
    const std::vector<int> ending = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGUSR1, SIGRTMIN};
    for (int signal_number : ending) {
        SCOPED_TRACE(std::string(strsignal(signal_number)) + " (" +
                     std::to_string(signal_number) + ")");
        ScratchDirectory here;
        RunSetup setup(here.path());
        setup.wrapper = wrapper;
        setup.output_tail = 4096;  // the listing is 115 MB
        setup.core_limit = 0;
        setup.time_limit = std::chrono::minutes(2);  // a program that went on would end anyway
        setup.signal = signal_number;
        // Sent from outside the namespace, to the program, not to unshare.
        std::string temporary;
        setup.send_signal_when = once_a_file_is_under_way(here.path(), temporary);
        setup.signalled_process = process_one_under;
        const Outcome result = run_program("1\n200000000\n0\n1\n", setup);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, 128 + signal_number);
        EXPECT_TRUE(entries(here.path()).empty());
        // Nothing was shown after the name: no notice, no next prompt.
        const std::string name = name_shown(result.output);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(ends_with_name(result.output, name));
        EXPECT_TRUE(is_temporary_name_of(temporary, name)) << temporary;
    }
}

TEST_F(ResultFileSafety, ADirectorySyncThatFailsGetsTheNoticeAndTheWholeFileStays) {
    // After the rename the directory is synced, so that the new name outlives a power cut.
    // Each of its steps is made to fail, on the working directory alone (-P ., which matches
    // both its name "." and a descriptor of it): the user is told, and the whole listing stays
    // under its name.
    struct Case {
        const char* step;
        std::vector<std::string> injected;
    };
    const Case cases[] = {
        {"its fsync: EIO", {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO"}},
        {"its fsync: ENOSPC", {"-e", "trace=fsync", "-e", "inject=fsync:error=ENOSPC"}},
        {"its opening: EMFILE", {"-e", "trace=openat", "-e", "inject=openat:error=EMFILE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ScratchDirectory here;
        std::vector<std::string> options = {"-P", "."};
        options.insert(options.end(), c.injected.begin(), c.injected.end());
        RunSetup setup(here.path());
        setup.wrapper = strace_wrapper(options);
        if (setup.wrapper.empty()) {
            GTEST_SKIP() << "strace is missing, or may not trace a process here";
        }
        const Outcome result = run_program("10\n20\n0\n1\n", setup);
        const std::string name = name_shown(result.output);
        ASSERT_FALSE(name.empty());
        EXPECT_PRED_FORMAT2(same_bytes, result.output, transcript_of_10_to_20(name, true));
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(entries(here.path()), std::vector<std::string>{name});
        EXPECT_PRED_FORMAT2(same_bytes, read_file(here.path() / name),
                            listing(reference_primes(10, 20)));
    }
}

TEST_F(ResultFileSafety, ASyncInterruptedBySignalIsTakenAgain) {
    // EINTR, as a signal that a handler took would give it, once: the file's sync and the
    // directory's (-P ., its name and its descriptor) are taken again, and the file is made.
    struct Case {
        const char* step;
        std::vector<std::string> injected;
    };
    const Case cases[] = {
        {"the file's fdatasync", {"-e", "trace=fdatasync", "-e", "inject=fdatasync:error=EINTR:when=1"}},
        {"the directory's fsync", {"-P", ".", "-e", "trace=fsync", "-e", "inject=fsync:error=EINTR:when=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ScratchDirectory here;
        RunSetup setup(here.path());
        setup.wrapper = strace_wrapper(c.injected);
        if (setup.wrapper.empty()) {
            GTEST_SKIP() << "strace is missing, or may not trace a process here";
        }
        const Outcome result = run_program("10\n20\n0\n1\n", setup);
        const std::string name = name_shown(result.output);
        ASSERT_FALSE(name.empty());
        EXPECT_PRED_FORMAT2(same_bytes, result.output, transcript_of_10_to_20(name, false));
        EXPECT_EQ(entries(here.path()), std::vector<std::string>{name});
        EXPECT_PRED_FORMAT2(same_bytes, read_file(here.path() / name),
                            listing(reference_primes(10, 20)));
    }
}

TEST_F(ResultFileSafety, ADirectoryThisUserMayWriteButNotReadIsSyncedThroughItsFileSystem) {
    // A drop box, mode 0300: it cannot be opened to be synced, so its file system is synced
    // (syncfs) through the file. Root could read it: the program runs as another user.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can run the program as another user in a directory of its own";
    }
    const std::optional<RunSetup::User> nobody = user_nobody();
    if (!nobody) {
        GTEST_SKIP() << "there is no user 'nobody' to run the program as";
    }
    const std::vector<std::string> syncfs_failing =
        strace_wrapper({"-e", "trace=syncfs", "-e", "inject=syncfs:error=EIO"});
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "syncfs fails: EIO" : "syncfs succeeds");
        if (failing && syncfs_failing.empty()) {
            GTEST_SKIP() << "strace is missing, or may not trace a process here: syncfs was not "
                            "made to fail";
        }
        ScratchDirectory here;
        ASSERT_EQ(chown(here.path().c_str(), nobody->user_id, nobody->group_id), 0);
        fs::permissions(here.path(), fs::perms::owner_write | fs::perms::owner_exec);
        RunSetup setup(here.path());
        setup.user = nobody;
        if (failing) {
            setup.wrapper = syncfs_failing;
        }
        const Outcome result = run_program("10\n20\n0\n1\n", setup);
        if (not_started(result)) {
            GTEST_SKIP() << "the program cannot be started as user 'nobody' from here";
        }
        const std::string name = name_shown(result.output);
        ASSERT_FALSE(name.empty());
        EXPECT_PRED_FORMAT2(same_bytes, result.output, transcript_of_10_to_20(name, failing));
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(entries(here.path()), std::vector<std::string>{name});
        EXPECT_PRED_FORMAT2(same_bytes, read_file(here.path() / name),
                            listing(reference_primes(10, 20)));
    }
}

TEST_F(ResultFileSafety, NamesPlantedForTheTemporaryFileCannotBlockIt) {
    // While the program waits at the file prompt, the names that its process number and a
    // counter would make are taken for the coming seconds, as another user of a shared
    // directory could take them after reading the number from /proc: links to nothing.
    RunSetup setup(directory.path());
    setup.held_until_shown = shown(texts::file_prompt);
    setup.held_input = "0\n1\n";
    std::size_t planted = 0;
    setup.release = [&] {
        const pid_t program = process_in(directory.path());
        ASSERT_NE(program, 0) << "the program's process was not found";
        for (std::int64_t t = seconds_now(); t < seconds_now() + 10; ++t) {
            for (int n = 1; n <= 100; ++n) {
                const std::string name = std::to_string(t) + "." + std::to_string(program) +
                                         "-" + std::to_string(n) + ".incomplete";
                fs::create_symlink("missing", at(name));
                ++planted;
            }
        }
    };
    const Outcome result = run_program("10\n20\n", setup);
    const std::string name = name_shown(result.output);
    EXPECT_PRED_FORMAT2(same_bytes, result.output, transcript_of_10_to_20(name, false));
    EXPECT_PRED_FORMAT2(same_bytes, read_file(at(name)), listing(reference_primes(10, 20)));
    EXPECT_EQ(entries(directory.path()).size(), planted + 1);
}

TEST_F(ResultFileSafety, AnotherUsersNameInASharedDirectoryGetsTheNoticeBeforeTheWrite) {
    // In a directory where everybody may make files but only its owner may replace one (the
    // sticky bit, as on /tmp), the name is taken by another user's link or writable file.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can leave files of another user for the program to meet";
    }
    const std::optional<RunSetup::User> nobody = user_nobody();
    if (!nobody) {
        GTEST_SKIP() << "there is no user 'nobody' to run the program as";
    }
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "a file anybody may write");
        ScratchDirectory here;
        fs::permissions(here.path(), fs::perms::all | fs::perms::sticky_bit);
        for (const std::string& name : names_of_the_coming_minute()) {
            if (link) {
                fs::create_symlink("missing", here.path() / name);
            } else {
                std::ofstream(here.path() / name, std::ios::binary) << "kept\n";
                fs::permissions(here.path() / name,
                                fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::group_write |
                                    fs::perms::others_read | fs::perms::others_write);
            }
        }
        const std::vector<std::string> planted = entries(here.path());
        RunSetup setup(here.path());
        setup.user = nobody;
        setup.output_tail = 4096;  // a listing of 51 MB, long enough to see it written
        // A file beside the planted names is the listing begun: the run is ended there.
        setup.signal = SIGKILL;
        setup.send_signal_when = [&] { return entries(here.path()).size() > planted.size(); };
        const Outcome result = run_program("1\n100000000\n0\n1\n", setup);
        if (not_started(result)) {
            GTEST_SKIP() << "the program cannot be started as user 'nobody' from here";
        }
        EXPECT_EQ(result.end_signal, 0) << "the program began to write the listing";
        const std::string name = name_shown(result.output);
        const std::string end = shown(texts::file_prompt) + shown(texts::name_line, name) +
                                shown(texts::failure_notice) + shown(texts::continue_prompt) +
                                shown(texts::end_notice);
        EXPECT_TRUE(result.output.ends_with(end));
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(entries(here.path()), planted);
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
