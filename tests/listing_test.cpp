// A listing is its count line and then every prime of its range, in order, whichever worker
// sieved and formatted each block.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "primes/listing.hpp"
#include "tests/support/reference.hpp"

namespace sosu::primes {
namespace {

std::string listing_of(const Listing& listing) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    EXPECT_NE(file, nullptr);
    {
        platform::TextOutput out(fileno(file.get()));
        write_listing(out, listing);
        EXPECT_TRUE(out.flush());
    }
    std::string bytes;
    std::rewind(file.get());
    char chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
        bytes.append(chunk, got);
    }
    return bytes;
}

TEST(Listing, CountLineThenEveryPrimeInOrder) {
    struct Range {
        int x, y;
    };
    for (Range range : {Range{-10, 1}, Range{-10, 2}, Range{1, 30}, Range{5, 7}, Range{7, 7}, Range{-3, 40000000},
                        Range{INT_MAX - 9000000, INT_MAX}, Range{INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y));
        std::string expected = "count line\r\n";
        for (int prime : sosu::testing::reference_sieve(range.x, range.y)) {
            expected += std::to_string(prime) + "\r\n";
        }
        EXPECT_TRUE(listing_of({"count line\n", range.x, range.y}) == expected);
    }
}

}  // namespace
}  // namespace sosu::primes
