#pragma once
// A file system in memory that records every call, for every test of the durable write and the
// file offer (ninja's VirtualFileSystem is the model). Any step can be made to fail with any
// error, as often as wanted, and a write or a draw of random bytes to take only a part of what
// it is given: an interruption, a short write and a full disk are as easy to ask for as success.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/durable_write.hpp"
#include "platform/files.hpp"

namespace sosu::platform {

/// The step's name, as the interface names it; for the tests' messages.
const char* step_name(FileStep step);
void PrintTo(FileStep step, std::ostream* out);
void PrintTo(const WriteOutcome& outcome, std::ostream* out);

}  // namespace sosu::platform

namespace sosu::testing {

/// `errno_value` as the file system gives it.
std::error_code system_error(int errno_value);

class VirtualFileSystem final : public platform::FileSystem {
public:
    /// One call, as it was made.
    struct Call {
        platform::FileStep step;
        std::string subject;  ///< the name, or the descriptor as a number
        std::string target;   ///< the name renamed onto, for replace_file
        std::error_code error;
    };

    /// Puts a file holding `contents` under `name`, as what stood there before.
    void add_file(const std::string& name, std::string contents);

    /// The calls of `step` after the first `after` of them fail with `errno_value`, `times` of
    /// them (all from there on when `times` is 0); the others succeed.
    void fail(platform::FileStep step, int errno_value, unsigned times = 1, unsigned after = 0);

    /// Each write, or each draw of random bytes (`step`), takes at most `bytes` of what it is
    /// given, as a write cut short by a signal does.
    void take_at_most(platform::FileStep step, std::size_t bytes);

    /// Every name and what it holds, files still open included.
    std::map<std::string, std::string> files() const;

    const std::vector<Call>& calls() const { return calls_; }
    /// The steps of the calls, in order.
    std::vector<platform::FileStep> steps() const;
    /// The calls of `step`.
    std::vector<Call> calls_of(platform::FileStep step) const;
    /// The stretches (offset, length) that the disk was asked to take, in order.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& write_backs() const { return write_backs_; }
    /// The stretches (offset, length) whose blocks were asked for, in order, each with the
    /// file's size when it was asked.
    struct Reservation {
        std::uint64_t offset;
        std::uint64_t length;
        std::uint64_t size_then;
    };
    const std::vector<Reservation>& reservations() const { return reservations_; }
    /// The descriptors made and not yet closed.
    std::vector<int> open_descriptors() const;
    /// The calls made with a descriptor that was not open (closed already, or never made),
    /// which a system would answer with EBADF.
    std::vector<Call> misuses() const;

    std::error_code check_name(const std::string& name) override;
    platform::Transfer random_bytes(std::span<unsigned char> bytes) override;
    platform::NewFile create_new_file(const std::string& name) override;
    platform::Transfer write(int fd, const platform::Pieces& pieces) override;
    void reserve_blocks(int fd, std::uint64_t offset, std::uint64_t length) override;
    void start_write_back(int fd, std::uint64_t offset, std::uint64_t length) override;
    std::error_code sync_file(int fd) override;
    std::error_code close_file(int fd) override;
    std::error_code replace_file(const std::string& from, const std::string& to) override;
    std::error_code sync_directory(const std::string& name) override;
    void remove_file(const std::string& name) override;

private:
    struct Failure {
        platform::FileStep step;
        unsigned from;
        unsigned to;  ///< 0: no end
        std::error_code error;
    };

    /// Records the call and gives the error planned for it, if any.
    std::error_code call(platform::FileStep step, std::string subject, std::string target = {});
    /// The file open as `fd`, or nothing; a call on it is a misuse when there is none.
    std::shared_ptr<std::string> open_file(int fd);
    std::size_t limit_of(platform::FileStep step) const;

    std::vector<Failure> failures_;
    std::map<platform::FileStep, std::size_t> limits_;
    std::map<platform::FileStep, unsigned> counts_;
    std::vector<Call> calls_;
    std::vector<std::size_t> misuses_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> write_backs_;
    std::vector<Reservation> reservations_;
    // Names and open descriptors share a file's bytes, as names and descriptors share an inode.
    std::map<std::string, std::shared_ptr<std::string>> names_;
    std::map<int, std::shared_ptr<std::string>> open_;
    // From 0, as a process whose standard streams are closed gets them: 0 is a descriptor too.
    int next_fd_ = 0;
    unsigned char next_random_ = 0;
};

}  // namespace sosu::testing
