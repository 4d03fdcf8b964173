// bench/run's timer of one run into one sink, and the bare writer it is held against.
//
//   sosu_sink_timer [OPTION]... SINK [OPTION]... (--bytes FILE | -- COMMAND [ARGUMENT]...)
//
// SINK is where the bytes go:
//   null         /dev/null
//   pipe         a pipe read by `cat`, which writes what it reads into /dev/null (or --keep FILE)
//   file NAME    NAME made anew, as a shell's `> NAME` makes it
//   synced NAME  (the bare writer only) a new file under a name of its own, written, synced
//                (fdatasync), renamed onto NAME, and its directory synced: the steps that make a
//                file durable, as the program writes its result file
// OPTION:
//   --bytes FILE     the bare writer: FILE's bytes, in memory before the clock starts, written
//                    with write() in pieces of 1 MiB; into a pipe raised to 1 MiB, as the
//                    program raises its own
//   --input FILE     the command's standard input (else /dev/null)
//   --pause SECONDS  idle this long once everything is set up, just before the clock starts
//   --repeat N       the command N times in turn, in one timing (null only)
//   --cgroup DIR     the command joins the cgroup DIR (its cgroup.procs) before it starts
//   --keep FILE      pipe: what `cat` reads goes into FILE, to be compared
//
// It prints one line: the wall seconds, the user and system seconds of the command (of the
// bare writer itself), its peak resident set in KiB, and its exit status (128 plus the signal
// that ended it).
//
// The command and the bare writer are timed alike, and never in the command's favour: the
// clock starts before the command is forked (so its start-up is in its time) or before the
// bare writer's first write, and stops once the sink has taken the last byte, that is once the
// command has ended and, for a pipe, `cat` has read to the end and ended too. Everything both
// need beforehand (the pipe, `cat`, the file, the bytes in memory) is made before the clock
// starts. A command's pipe is left as the system makes it: the program raises its own.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t piece = std::size_t{1} << 20;

struct Options {
    std::string sink;
    std::string name;  // the file of `file` and `synced`
    std::string bytes;
    std::string input = "/dev/null";
    std::string cgroup;
    std::string keep;
    double pause = 0;
    long repeat = 1;
    std::vector<char*> command;  // ends in a null pointer, as execvp takes it
};

struct Measured {
    double seconds = 0;
    double user = 0;
    double system = 0;
    long peak_kib = 0;
    int status = 0;
};

[[noreturn]] void fail(const std::string& what, const char* why = std::strerror(errno)) {
    std::fprintf(stderr, "sosu_sink_timer: %s: %s\n", what.c_str(), why);
    std::exit(2);
}

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "sosu_sink_timer: %s\nusage: sosu_sink_timer null|pipe|file NAME|synced NAME "
                 "[--input FILE] [--pause S] [--repeat N] [--cgroup DIR] [--keep FILE] "
                 "(--bytes FILE | -- COMMAND [ARGUMENT]...)\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    std::vector<std::string> words;  // the sink and its file name; options may come between
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (!option.starts_with("--")) {
            words.emplace_back(option);
            continue;
        }
        if (i + 1 >= argc) {
            usage("an option without its value");
        }
        const char* value = argv[++i];
        if (option == "--bytes") {
            options.bytes = value;
        } else if (option == "--input") {
            options.input = value;
        } else if (option == "--pause") {
            options.pause = std::atof(value);
        } else if (option == "--repeat") {
            options.repeat = std::atol(value);
        } else if (option == "--cgroup") {
            options.cgroup = value;
        } else if (option == "--keep") {
            options.keep = value;
        } else {
            usage("unknown option");
        }
    }
    if (words.empty()) {
        usage("no sink");
    }
    options.sink = words[0];
    const bool named = options.sink == "file" || options.sink == "synced";
    if (!named && options.sink != "null" && options.sink != "pipe") {
        usage("unknown sink");
    }
    if (words.size() != (named ? 2U : 1U)) {
        usage(named ? "the sink's file name, and nothing more" : "a word too many");
    }
    if (named) {
        options.name = words[1];
    }
    if (options.command.empty() == options.bytes.empty()) {
        usage("either --bytes or a command");
    }
    if (options.sink == "synced" && options.bytes.empty()) {
        usage("synced is the bare writer's only");
    }
    if (options.repeat < 1 || (options.repeat > 1 && options.sink != "null")) {
        usage("--repeat is for null, and at least 1");
    }
    options.command.push_back(nullptr);
    return options;
}

int open_or_fail(const std::string& name, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail(name);
    }
    return fd;
}

/// A file made anew under `name`, as a shell's `>` makes it, but never with the old one's pages
/// to free while the clock runs: that one is removed first.
int new_file(const std::string& name) {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
        fail(name);
    }
    return open_or_fail(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
}

struct Bytes {
    const char* data = nullptr;
    std::size_t size = 0;
};

/// Every byte of `name` in memory before the clock starts, mapped from the pages the system
/// already holds for the file: the bare writer takes no fresh memory for them. Read into fresh
/// memory, they would take the pages that the previous run freed, and leave the sink's own
/// pages to come from memory that the VM has handed back to its host, as a command's never do.
Bytes load(const std::string& name) {
    const int fd = open_or_fail(name, O_RDONLY);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        fail(name);
    }
    Bytes bytes{nullptr, static_cast<std::size_t>(status.st_size)};
    if (bytes.size > 0) {
        void* mapped = ::mmap(nullptr, bytes.size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped == MAP_FAILED) {
            fail(name);
        }
        bytes.data = static_cast<const char*>(mapped);
    }
    ::close(fd);
    return bytes;
}

/// Reads a byte of each page of `bytes`, after the pause: pages of the page cache left alone
/// for minutes, between one range's runs and the next, may come back slowly on a VM whose host
/// has taken them, and the bare writer's clock must not pay for that.
void touch(const Bytes& bytes) {
    const long page = ::sysconf(_SC_PAGESIZE);
    unsigned char sum = 0;
    for (std::size_t i = 0; i < bytes.size; i += static_cast<std::size_t>(page)) {
        sum = static_cast<unsigned char>(sum + *static_cast<const volatile char*>(bytes.data + i));
    }
    static_cast<void>(sum);
}

void write_all(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size) {
        const ssize_t n = ::write(fd, bytes.data + done, std::min(piece, bytes.size - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
}

void sync_or_fail(int fd, const char* what) {
    int synced = -1;
    do {
        synced = ::fdatasync(fd);
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) {
        fail(what);
    }
}

/// The bare writer's durable write: the bytes under a name of their own, synced, renamed onto
/// `name`, the directory synced.
void write_synced(const std::string& name, const Bytes& bytes) {
    const std::string temporary = name + ".incomplete";
    const int fd = open_or_fail(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
    write_all(fd, bytes);
    sync_or_fail(fd, "fdatasync");
    if (::close(fd) != 0) {
        fail("close");
    }
    if (std::rename(temporary.c_str(), name.c_str()) != 0) {
        fail("rename");
    }
    const std::size_t slash = name.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    const int directory_fd = open_or_fail(directory, O_RDONLY | O_DIRECTORY);
    if (::fsync(directory_fd) != 0) {
        fail("fsync of the directory");
    }
    ::close(directory_fd);
}

/// Forks and runs `argv` with `in` and `out` as its standard input and output, in the cgroup
/// `cgroup` unless that is empty. Every other descriptor of this process closes on exec.
pid_t start(char* const* argv, int in, int out, const std::string& cgroup) {
    const pid_t child = ::fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        if (!cgroup.empty()) {
            const std::string procs = cgroup + "/cgroup.procs";
            const int fd = ::open(procs.c_str(), O_WRONLY);
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (fd < 0 || ::write(fd, pid.data(), pid.size()) < 0) {
                std::perror(procs.c_str());
                ::_exit(126);
            }
            ::close(fd);
        }
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) {
            ::_exit(126);
        }
        ::execvp(argv[0], argv);
        std::perror(argv[0]);
        ::_exit(127);
    }
    return child;
}

/// Waits for `child`; its status (128 plus a signal's number for a signal) and its usage.
int wait_for(pid_t child, struct rusage* usage) {
    int status = 0;
    while (::wait4(child, &status, 0, usage) < 0) {
        if (errno != EINTR) {
            fail("wait4");
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double seconds_of(const struct timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

void add_usage(Measured& measured, const struct rusage& usage) {
    measured.user += seconds_of(usage.ru_utime);
    measured.system += seconds_of(usage.ru_stime);
    measured.peak_kib = std::max(measured.peak_kib, usage.ru_maxrss);
}

Measured run(const Options& options) {
    using Clock = std::chrono::steady_clock;
    const bool bare = !options.bytes.empty();

    // Everything both need, before the clock starts.
    int sink = -1;
    int read_end = -1;
    pid_t reader = -1;
    if (options.sink == "null") {
        sink = open_or_fail("/dev/null", O_WRONLY);
    } else if (options.sink == "file") {
        sink = new_file(options.name);
    } else if (options.sink == "synced") {
        for (const std::string& name : {options.name, options.name + ".incomplete"}) {
            if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
                fail(name);
            }
        }
    } else {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            fail("pipe");
        }
        read_end = ends[0];
        sink = ends[1];
        if (bare && ::fcntl(sink, F_SETPIPE_SZ, static_cast<int>(piece)) < 0) {
            fail("a pipe of 1 MiB");
        }
        const int kept = options.keep.empty()
                             ? open_or_fail("/dev/null", O_WRONLY)
                             : open_or_fail(options.keep, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        char cat[] = "cat";
        char* cat_argv[] = {cat, nullptr};
        reader = start(cat_argv, read_end, kept, "");
        ::close(kept);
        ::close(read_end);
    }
    Bytes bytes;
    if (bare) {
        bytes = load(options.bytes);
    }
    if (options.pause > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(options.pause));
    }
    touch(bytes);

    Measured measured;
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const Clock::time_point started = Clock::now();
    if (bare) {
        if (options.sink == "synced") {
            write_synced(options.name, bytes);
        } else {
            write_all(sink, bytes);
        }
    } else {
        for (long i = 0; i < options.repeat; ++i) {
            const int in = open_or_fail(options.input, O_RDONLY);
            const pid_t child = start(options.command.data(), in, sink, options.cgroup);
            ::close(in);
            if (i + 1 == options.repeat && sink >= 0) {
                ::close(sink);  // the pipe's write end: `cat` sees its end once the command's is
                sink = -1;
            }
            struct rusage usage {};
            const int status = wait_for(child, &usage);
            measured.status = i == 0 || status == measured.status ? status : -1;
            add_usage(measured, usage);
        }
    }
    if (sink >= 0 && ::close(sink) != 0) {
        fail("close");
    }
    if (reader > 0) {
        struct rusage usage {};
        if (wait_for(reader, &usage) != 0) {
            fail("cat", "did not end well");
        }
    }
    measured.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (bare) {
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        measured.user = seconds_of(after.ru_utime) - seconds_of(before.ru_utime);
        measured.system = seconds_of(after.ru_stime) - seconds_of(before.ru_stime);
        measured.peak_kib = after.ru_maxrss;
    }
    return measured;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const Measured measured = run(options);
    std::printf("%.6f %.3f %.3f %ld %d\n", measured.seconds, measured.user, measured.system,
                measured.peak_kib, measured.status);
    return 0;
}
