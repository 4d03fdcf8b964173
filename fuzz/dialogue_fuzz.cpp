// The whole dialogue on any input of a bounded size: it ends with exit status 1, stays within
// its memory, and writes nothing but the program's own texts, on its output and into result
// files, each of which holds the listing shown before its name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/console.hpp"
#include "dialogue/program_loop.hpp"
#include "dialogue/texts.hpp"
#include "fuzz/answer_model.hpp"
#include "fuzz/require.hpp"
#include "tests/support/memory_file.hpp"
#include "tests/support/output_check.hpp"
#include "tests/support/transcript.hpp"

namespace {

using sosu::testing::Piece;

/// Inputs longer than this are not tried: the work is bounded by the ranges below.
constexpr std::size_t input_limit = 4096;

/// The most numbers that all the ranges of one input may span together. The program takes
/// any range; the fuzzer only tries those it can run many of a second.
constexpr std::int64_t range_width_limit = 1'000'000;

/// Where the program's result files go while the dialogue runs.
std::filesystem::path& scratch_directory() {
    static std::filesystem::path directory;
    return directory;
}

/// Whether the ranges that `input` asks for span at most range_width_limit numbers at 2 and
/// above, walking the dialogue as the model reads the answers.
bool work_is_bounded(std::string_view input) {
    sosu::fuzz::Reading reading{input};
    std::int64_t width = 0;
    for (;;) {
        const std::optional<int> x = sosu::fuzz::next_answer(reading);
        const std::optional<int> y = x ? sosu::fuzz::next_answer(reading) : std::nullopt;
        if (!y) {
            return true;
        }
        const std::int64_t low = std::max(*x, 2);
        if (*y >= low) {
            width += *y - low + 1;
        }
        if (width > range_width_limit) {
            return false;
        }
        const std::optional<int> file = sosu::fuzz::next_answer(reading);
        const std::optional<int> again = file ? sosu::fuzz::next_answer(reading) : std::nullopt;
        if (!again || *again == 1) {
            return true;
        }
    }
}

/// The result files that `pieces` show the names of, each with the listing shown last before
/// its name: a file made twice within one second holds the later listing, and one whose name
/// the failure notice follows is gone.
std::map<std::string, std::string> files_shown(const std::vector<Piece>& pieces) {
    std::map<std::string, std::string> files;
    std::string listing;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.kind == Piece::Kind::count_line) {
            listing = sosu::testing::shown(sosu::texts::count_line, piece.number);
            for (std::size_t j = i + 1;
                 j < pieces.size() && pieces[j].kind == Piece::Kind::decimal_line; ++j) {
                listing += std::string(pieces[j].number) + "\r\n";
            }
        }
        if (piece.text == sosu::texts::file_prompt && i + 1 < pieces.size() &&
            pieces[i + 1].kind == Piece::Kind::decimal_line) {
            const std::string name(pieces[i + 1].number);
            files[name] = listing;
            if (i + 2 < pieces.size() && pieces[i + 2].text == sosu::texts::failure_notice) {
                files.erase(name);
            }
        }
    }
    return files;
}

void check_output(const std::string& output) {
    using namespace sosu;
    const testing::SplitOutput split = testing::split_output(output);
    fuzz::require(split.rest.empty(), "the output is made of the program's texts");
    fuzz::require(!split.pieces.empty() && split.pieces.back().text == texts::end_notice,
                  "the output ends with the end notice");
    for (std::size_t i = 0; i + 1 < split.pieces.size(); ++i) {
        fuzz::require(split.pieces[i].text != texts::end_notice, "one end notice only");
    }
    // The count line comes from a count of its own (Lucy's method, or the sieve for narrow
    // ranges), the lines from the sieve block by block: they must agree.
    fuzz::require(testing::listings_complete(split.pieces), "every listing is whole");

    const std::map<std::string, std::string> expected = files_shown(split.pieces);
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_directory())) {
        std::ifstream file(entry.path(), std::ios::binary);
        found[entry.path().filename().string()] = {std::istreambuf_iterator<char>(file),
                                                   std::istreambuf_iterator<char>()};
        std::filesystem::remove(entry.path());
    }
    fuzz::require(found == expected, "each result file holds the listing shown before its name");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sosu-fuzz-XXXXXX").string();
    sosu::fuzz::require(mkdtemp(pattern.data()) != nullptr, "a scratch directory");
    scratch_directory() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_directory(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sosu;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size > input_limit || !work_is_bounded(input)) {
        return -1;  // not worth keeping in the corpus either
    }
    testing::MemoryFile in(input);
    testing::MemoryFile out;
    int status = 0;
    {
        dialogue::Console console(in.fd(), out.fd());
        // The program makes its result files in the working directory; libFuzzer finds its own
        // files relative to the directory it was started in. So the dialogue alone runs in the
        // scratch directory.
        const std::filesystem::path started_in = std::filesystem::current_path();
        std::filesystem::current_path(scratch_directory());
        status = dialogue::run_program(console);
        std::filesystem::current_path(started_in);
        fuzz::require(!console.out.failed(), "the output was written");
    }
    fuzz::require(status == 1, "the exit status is 1");
    check_output(out.contents());
    return 0;
}
