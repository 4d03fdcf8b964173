#include "primes/result_file.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "dialogue/texts.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/interrupts.hpp"
#include "primes/listing.hpp"

namespace sosu::primes {
namespace {

/// Names tried for the file while it is written before giving up: a name is taken only by a
/// file that an earlier process of the same number left when it was killed, or by one put
/// there on purpose.
constexpr unsigned part_name_attempts = 100;

/// The name of the file while it is written, beside its final name `name`: never all digits,
/// so never taken for a result, unique to this run, and saying that the file is incomplete.
std::string part_name(const std::string& name, unsigned attempt) {
    return name + "." + std::to_string(platform::process_number()) + "-" +
           std::to_string(attempt) + ".incomplete";
}

/// The file being written under its part name. Unless it was renamed onto its final name, it
/// is closed and removed when this goes out of scope, however that happens: a failed write,
/// or an exception such as a failed allocation on its way out of the program.
class PartFile {
public:
    PartFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() {
        if (fd_ >= 0) {
            platform::close_file(fd_);
        }
        if (!renamed_) {
            platform::remove_file(name_);
        }
    }

    int fd() const { return fd_; }

    /// Closes the file and renames it onto `name`: false when the system reports its data lost
    /// or the name may not be replaced.
    bool close_and_rename(const std::string& name) {
        const bool closed = platform::close_file(fd_);
        fd_ = -1;
        // Checked again, since the write may have taken long enough for the name to change.
        renamed_ = closed && platform::may_replace(name) && platform::replace_file(name_, name);
        return renamed_;
    }

private:
    int fd_;
    std::string name_;
    bool renamed_ = false;
};

/// Writes the listing into the part file and renames it onto `name`.
bool write_and_rename(PartFile& part, const std::string& name, const Listing& listing) {
    bool written = false;
    {
        platform::TextOutput file(part.fd());
        write_listing(file, listing);
        written = file.flush();
    }
    return written && part.close_and_rename(name);
}

/// Writes the listing into a file under a name of its own beside `name`, and renames that onto
/// `name` once it is complete: whatever happens, a file under `name` holds a whole listing.
bool write_result_file(const std::string& name, const Listing& listing) {
    // What stands under the name is looked at before the long write, not after it.
    if (!platform::may_replace(name)) {
        return false;
    }
    for (unsigned attempt = 1; attempt <= part_name_attempts; ++attempt) {
        const std::string part_file_name = part_name(name, attempt);
        // Set before the file exists, so that no moment is left in which an interrupt finds it
        // unknown. An interrupt before the creation removes at most a file of an earlier run
        // under this name, incomplete by its name.
        const platform::RemovalOnInterrupt removal(part_file_name);
        const platform::NewFile created = platform::create_new_file(part_file_name);
        if (created.fd >= 0) {
            PartFile part(created.fd, part_file_name);
            return write_and_rename(part, name, listing);
        }
        if (!created.name_taken) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool offer_result_file(dialogue::Console& console, const Listing& listing) {
    const std::optional<int> b = ask(console, texts::file_prompt);
    if (!b) {
        return false;
    }
    if (*b != 0) {
        return true;
    }
    const std::int64_t t = platform::current_time();
    const std::string str = texts::fill(texts::file_name_format, t);
    dialogue::say(console, texts::fill(texts::name_line, str));
    // The user learns the name before the write, which may take long or be cut short.
    console.out.flush();
    if (!write_result_file(str, listing)) {
        dialogue::say(console, texts::failure_notice);
    }
    return true;
}

}  // namespace sosu::primes
