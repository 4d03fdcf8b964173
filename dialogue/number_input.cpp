#include "dialogue/number_input.hpp"

#include <array>
#include <charconv>

namespace sosu::dialogue {
namespace {

/// White space as "%d" knows it in the C locale; CR among it, for lines ending in CR LF.
bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

}  // namespace

NumberRead read_number(InputBuffer& in) {
    int c = in.peek();
    while (is_space(c)) {
        in.take();
        c = in.peek();
    }
    if (c == InputBuffer::end) {
        return {Reading::end_of_input};
    }

    // The sign and at most ten significant digits are held: more digits than that cannot be an
    // int, and the rest of a long run is taken without being held.
    std::array<char, 11> digits{};
    std::size_t length = 0;
    if (c == '+' || c == '-') {
        if (c == '-') {
            digits[length++] = '-';
        }
        in.take();
        c = in.peek();
    }
    const std::size_t first_digit = length;
    bool saw_digit = false;
    bool too_long = false;
    for (; is_digit(c); in.take(), c = in.peek()) {
        saw_digit = true;
        if (c == '0' && length == first_digit) {
            continue;  // a leading zero
        }
        if (length - first_digit == 10) {
            too_long = true;
        } else {
            digits[length++] = static_cast<char>(c);
        }
    }
    if (!saw_digit || too_long) {
        return {Reading::no_number};
    }
    if (length == first_digit) {
        return {Reading::number, 0};
    }
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + length, value);
    if (error != std::errc{} || end != digits.data() + length) {
        return {Reading::no_number};
    }
    return {Reading::number, value};
}

void skip_line(InputBuffer& in) {
    for (int c = in.peek(); c != InputBuffer::end; c = in.peek()) {
        in.take();
        if (c == '\n') {
            return;
        }
    }
}

}  // namespace sosu::dialogue
