/*
 * Simulates a file system in memory, with failures and short transfers that a test plans
 * beforehand. Names and open descriptors share ownership of a file's contents, so a descriptor
 * still reaches them after a rename or removal. Each operation first goes through call(), which
 * records it and picks its planned error; those given a descriptor then look it up with
 * open_file(), which may amend that record. Tests afterwards read back the files, the calls, the
 * descriptors left open and the misuses.
 */
#include "tests/support/virtual_file_system.hpp"

#include <array>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace sosu::platform {

const char* step_name(FileStep step) {
    switch (step) {
    case FileStep::none: return "none";
    case FileStep::check_name: return "check_name";
    case FileStep::random_bytes: return "random_bytes";
    case FileStep::create_new_file: return "create_new_file";
    case FileStep::write: return "write";
    case FileStep::reserve_blocks: return "reserve_blocks";
    case FileStep::start_write_back: return "start_write_back";
    case FileStep::sync_file: return "sync_file";
    case FileStep::close_file: return "close_file";
    case FileStep::replace_file: return "replace_file";
    case FileStep::sync_directory: return "sync_directory";
    case FileStep::remove_file: return "remove_file";
    }
    // Reached only by a value that is none of the enumerators above.
    return "?";
}

// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of the
// type it prints.
void PrintTo(FileStep step, std::ostream* out) {
    *out << step_name(step);
}

void PrintTo(const WriteOutcome& outcome, std::ostream* out) {
    *out << step_name(outcome.failed);
    if (outcome.error) {
        *out << ": " << outcome.error.message() << " (" << outcome.error.value() << ")";
    }
}

}  // namespace sosu::platform

namespace sosu::testing {
namespace {

using platform::FileStep;

/// More calls than any test needs: a file system called this often is being called by a loop
/// that does not end, which fails the test rather than hang it.
constexpr std::size_t most_calls = 100000;

}  // namespace

// The generic category lets these errors compare equal to std::errc values.
std::error_code system_error(int errno_value) {
    return {errno_value, std::generic_category()};
}

// Puts new contents under the name instead of changing the old ones, so a descriptor already open
// on that name keeps what it had.
void VirtualFileSystem::add_file(const std::string& name, std::string contents) {
    names_[name] = std::make_shared<std::string>(std::move(contents));
}

// Stores a half-open range of call indexes, counted per step from 0: after 2 and times 3 fail
// calls 2, 3 and 4. A times of 0 stores an end of 0, which call() reads as no end.
void VirtualFileSystem::fail(FileStep step, int errno_value, unsigned times, unsigned after) {
    failures_.push_back({step, after, times == 0 ? 0 : after + times, system_error(errno_value)});
}

// The limit holds for each call, not in total, and only random_bytes() and write() look at it.
void VirtualFileSystem::take_at_most(FileStep step, std::size_t bytes) {
    limits_[step] = bytes;
}

std::map<std::string, std::string> VirtualFileSystem::files() const {
    std::map<std::string, std::string> found;
    for (const auto& [name, contents] : names_) {
        found[name] = *contents;
    }
    return found;
}

std::vector<FileStep> VirtualFileSystem::steps() const {
    std::vector<FileStep> found;
    for (const Call& call : calls_) {
        found.push_back(call.step);
    }
    return found;
}

std::vector<VirtualFileSystem::Call> VirtualFileSystem::calls_of(FileStep step) const {
    std::vector<Call> found;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
                 [step](const Call& call) { return call.step == step; });
    return found;
}

std::vector<int> VirtualFileSystem::open_descriptors() const {
    std::vector<int> found;
    for (const auto& entry : open_) {
        found.push_back(entry.first);
    }
    return found;
}

// Misuses are kept as indexes into the calls, so the records returned carry the EBADF that
// open_file() sets after noting the index.
std::vector<VirtualFileSystem::Call> VirtualFileSystem::misuses() const {
    std::vector<Call> found;
    for (std::size_t at : misuses_) {
        found.push_back(calls_[at]);
    }
    return found;
}

// Records the call and returns its planned error, or none. It changes no file, so each operation
// decides for itself what a failure leaves undone.
std::error_code VirtualFileSystem::call(FileStep step, std::string subject, std::string target) {
    // The record is added before the throw, which takes the size past the limit: calls made during
    // cleanup afterwards do not throw again.
    if (calls_.size() == most_calls) {
        calls_.push_back({step, std::move(subject), std::move(target), {}});
        throw std::runtime_error("the file system was called " + std::to_string(most_calls) +
                                 " times: a loop that does not end");
    }
    // Failed calls count too, and so do those made before fail() was called.
    const unsigned index = counts_[step]++;
    std::error_code error;
    for (const Failure& failure : failures_) {
        if (failure.step == step && index >= failure.from && (failure.to == 0 || index < failure.to)) {
            error = failure.error;
            // Where planned ranges overlap, the one added first wins.
            break;
        }
    }
    calls_.push_back({step, std::move(subject), std::move(target), error});
    return error;
}

// Must follow call() directly: an unknown descriptor is charged to the latest record, whose
// planned error EBADF replaces.
std::shared_ptr<std::string> VirtualFileSystem::open_file(int fd) {
    const auto found = open_.find(fd);
    if (found == open_.end()) {
        misuses_.push_back(calls_.size() - 1);
        calls_.back().error = system_error(EBADF);
        return nullptr;
    }
    return found->second;
}

std::size_t VirtualFileSystem::limit_of(FileStep step) const {
    const auto found = limits_.find(step);
    return found == limits_.end() ? SIZE_MAX : found->second;
}

std::error_code VirtualFileSystem::check_name(const std::string& name) {
    return call(FileStep::check_name, name);
}

platform::Transfer VirtualFileSystem::random_bytes(std::span<unsigned char> bytes) {
    if (const std::error_code error = call(FileStep::random_bytes, std::to_string(bytes.size()))) {
        return {0, error};
    }
    // Bytes that never repeat within 256 of them: each name drawn differs from the one before.
    const std::size_t count = std::min(bytes.size(), limit_of(FileStep::random_bytes));
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = next_random_++;
    }
    return {count, {}};
}

// A planned error comes before the check for an existing name, and either one leaves the names and
// descriptors untouched.
platform::NewFile VirtualFileSystem::create_new_file(const std::string& name) {
    std::error_code error = call(FileStep::create_new_file, name);
    if (!error && names_.count(name) != 0) {
        error = system_error(EEXIST);
        calls_.back().error = error;
    }
    if (error) {
        return {-1, error};
    }
    auto contents = std::make_shared<std::string>();
    names_[name] = contents;
    open_[next_fd_] = contents;
    // Numbers are not handed out again, so using a descriptor after its close is caught as a
    // misuse and cannot reach a newer file.
    return {next_fd_++, {}};
}

platform::Transfer VirtualFileSystem::write(int fd, const platform::Pieces& pieces) {
    const std::error_code error = call(FileStep::write, std::to_string(fd));
    // Looked up before the planned error is returned, so a bad descriptor is noted even in a call
    // meant to fail.
    const std::shared_ptr<std::string> file = open_file(fd);
    if (!file) {
        return {0, calls_.back().error};
    }
    if (error) {
        return {0, error};
    }
    // As a gathered write does: from piece after piece, up to what one call may take.
    std::array<std::string_view, 16> front;
    std::size_t count = 0;
    for (std::size_t i = 0, pieces_taken = pieces.front(front); i < pieces_taken; ++i) {
        // With a limit of 10, pieces of 6 and 8 bytes give 6 and then 4; later pieces come out
        // empty. The count never exceeds the limit, so the subtraction cannot wrap.
        const std::string_view piece = front[i].substr(0, limit_of(FileStep::write) - count);
        file->append(piece);
        count += piece.size();
    }
    return {count, {}};
}

// Keeps the file's size at the time of the call, or 0 for a bad descriptor. The contents do not
// grow, and a planned error shows only in the record.
void VirtualFileSystem::reserve_blocks(int fd, std::uint64_t offset, std::uint64_t length) {
    call(FileStep::reserve_blocks, std::to_string(fd));
    const std::shared_ptr<std::string> file = open_file(fd);
    reservations_.push_back({offset, length, file ? file->size() : 0});
}

void VirtualFileSystem::start_write_back(int fd, std::uint64_t offset, std::uint64_t length) {
    call(FileStep::start_write_back, std::to_string(fd));
    open_file(fd);
    write_backs_.emplace_back(offset, length);
}

std::error_code VirtualFileSystem::sync_file(int fd) {
    const std::error_code error = call(FileStep::sync_file, std::to_string(fd));
    // The record is read again because open_file() may have put EBADF there after error was
    // copied.
    return open_file(fd) ? error : calls_.back().error;
}

// Closing the same descriptor twice makes the second call a misuse, as the first one erased it.
std::error_code VirtualFileSystem::close_file(int fd) {
    const std::error_code error = call(FileStep::close_file, std::to_string(fd));
    if (!open_file(fd)) {
        return calls_.back().error;
    }
    // Closed even when the close reports an error, as a system closes it.
    open_.erase(fd);
    return error;
}

std::error_code VirtualFileSystem::replace_file(const std::string& from, const std::string& to) {
    std::error_code error = call(FileStep::replace_file, from, to);
    const auto found = names_.find(from);
    if (!error && found == names_.end()) {
        error = system_error(ENOENT);
        calls_.back().error = error;
    }
    if (error) {
        return error;
    }
    // Only the name moves: contents are shared, not copied, and whatever the target name held
    // before is dropped from the names.
    names_[to] = found->second;
    names_.erase(found);
    return {};
}

std::error_code VirtualFileSystem::sync_directory(const std::string& name) {
    return call(FileStep::sync_directory, name);
}

// The name goes even when a failure is planned, which shows only in the record; a name that does
// not exist is no error.
void VirtualFileSystem::remove_file(const std::string& name) {
    call(FileStep::remove_file, name);
    names_.erase(name);
}

}  // namespace sosu::testing
