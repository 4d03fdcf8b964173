#pragma once
// Bytes in pieces that follow one another, written with one call where the system allows
// (writev): a file system charges each call more than it charges a byte, so a listing's lines
// are handed on a batch of pieces at a time, not a piece at a time.

#include <cstddef>
#include <span>
#include <string_view>

namespace sosu::platform {

/// The caller's pieces, from the front of which a write takes what it has written.
class Pieces {
public:
    explicit Pieces(std::span<const std::string_view> pieces) : pieces_(pieces) { drop_taken(); }

    bool empty() const { return pieces_.empty(); }

    /// As many of the pieces left as `into` holds, the first less what was taken of it; gives
    /// how many.
    std::size_t front(std::span<std::string_view> into) const {
        std::size_t count = 0;
        for (; count < into.size() && count < pieces_.size(); ++count) {
            into[count] = pieces_[count].substr(count == 0 ? taken_ : 0);
        }
        return count;
    }

    /// The first piece left, less what was taken of it.
    std::string_view first() const { return pieces_.front().substr(taken_); }

    /// Takes `bytes` from the front: whole pieces, and a part of the next.
    void take(std::size_t bytes) {
        taken_ += bytes;
        drop_taken();
    }

private:
    void drop_taken() {
        while (!pieces_.empty() && taken_ >= pieces_.front().size()) {
            taken_ -= pieces_.front().size();
            pieces_ = pieces_.subspan(1);
        }
    }

    std::span<const std::string_view> pieces_;
    std::size_t taken_ = 0;  ///< of the first piece
};

}  // namespace sosu::platform
