// Any byte stream, read as a sequence of answers, ends, stays within its memory, and yields
// exactly the answers and prompts of the plain model, wherever the reads cut it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/console.hpp"
#include "fuzz/answer_model.hpp"
#include "fuzz/chunked_input.hpp"
#include "fuzz/require.hpp"
#include "tests/support/memory_file.hpp"

namespace {

/// Inputs longer than this are not tried; each chunk stays far below InputBuffer's block.
constexpr std::size_t input_limit = 4096;

/// The stream cut into the pieces that successive reads take: up to 32 pieces of the length
/// (1 to 16) that the first byte picks, then the rest in one. Few enough for the socket to
/// hold them all before the first read.
std::vector<std::string_view> chunks_of(std::string_view stream) {
    constexpr std::size_t short_chunks = 32;
    std::vector<std::string_view> chunks;
    const std::size_t length = stream.empty() ? 0 : 1 + static_cast<unsigned char>(stream[0]) % 16;
    while (!stream.empty()) {
        const std::size_t wanted = chunks.size() < short_chunks ? length : stream.size();
        chunks.push_back(stream.substr(0, wanted));
        stream.remove_prefix(chunks.back().size());
    }
    return chunks;
}

constexpr std::string_view prompt = "?\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sosu;
    if (size > input_limit) {
        return -1;
    }
    const std::string_view stream(reinterpret_cast<const char*>(data), size);

    fuzz::Reading model{stream};
    std::vector<int> expected;
    while (const std::optional<int> answer = fuzz::next_answer(model)) {
        expected.push_back(*answer);
    }

    fuzz::ChunkedInput in(chunks_of(stream));
    testing::MemoryFile out;
    std::vector<int> answers;
    {
        dialogue::Console console(in.fd(), out.fd());
        // One ask past the model's last answer must find the end too.
        while (answers.size() <= expected.size()) {
            const std::optional<int> answer = dialogue::ask(console, prompt);
            if (!answer) {
                break;
            }
            answers.push_back(*answer);
        }
        fuzz::require(console.out.flush(), "the prompts were written");
    }
    fuzz::require(answers == expected, "the answers are the model's");

    std::string prompts;
    for (std::size_t i = 0; i < model.prompts; ++i) {
        prompts += "?\r\n";
    }
    fuzz::require(out.contents() == prompts, "the prompts are the model's");
    return 0;
}
