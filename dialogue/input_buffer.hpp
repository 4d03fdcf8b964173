#pragma once

#include <cstddef>
#include <memory>

namespace sosu::dialogue {

/// Standard input read in blocks and taken a byte at a time, with one byte of look-ahead
/// (the byte that ends a number stays for the next read).
class InputBuffer {
public:
    /// What peek() gives once the input has ended or cannot be read.
    static constexpr int end = -1;

    explicit InputBuffer(int fd) : fd_(fd) {}

    /// The next byte (0 to 255) without taking it, or `end`.
    int peek() {
        if (position_ == filled_ && !refill()) {
            return end;
        }
        return static_cast<unsigned char>(block_[position_]);
    }

    /// Takes the byte that peek() showed.
    void take() { ++position_; }

private:
    bool refill();

    int fd_;
    // On the heap: a stack may be much smaller than a block (`ulimit -s 64`). Not filled in
    // advance: a read touches only the pages it fills.
    static constexpr std::size_t block_size = std::size_t{1} << 16;
    std::unique_ptr<char[]> block_ = std::make_unique_for_overwrite<char[]>(block_size);
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
    bool last_read_ = false;  ///< the input ended after the bytes of the last read
};

}  // namespace sosu::dialogue
