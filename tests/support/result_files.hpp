#pragma once
// Looking at result files from outside the program: the names it may take, the name it showed,
// and the file being written with the name it is written under.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "dialogue/texts.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {

inline std::int64_t seconds_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// Names that the program may take for its file over the next minute.
inline std::vector<std::string> names_of_the_coming_minute() {
    std::vector<std::string> names;
    for (std::int64_t t = seconds_now(); t < seconds_now() + 60; ++t) {
        names.push_back(std::to_string(t));
    }
    return names;
}

/// The name on the first line after a file prompt that is a name (a line of digits); empty
/// when there is none.
inline std::string name_shown(const std::string& output) {
    const std::string prompt = shown(texts::file_prompt);
    for (std::size_t at = output.find(prompt); at != std::string::npos;
         at = output.find(prompt, at + 1)) {
        const std::size_t start = at + prompt.size();
        const std::size_t end = output.find_first_not_of("0123456789", start);
        if (end != std::string::npos && end > start && output.compare(end, 2, "\r\n") == 0) {
            return output.substr(start, end - start);
        }
    }
    return {};
}

/// The name of a file in `directory` larger than `size`; empty when there is none.
inline std::string file_larger_than(const std::filesystem::path& directory, std::uintmax_t size) {
    std::error_code gone;
    for (const auto& entry : std::filesystem::directory_iterator(directory, gone)) {
        if (entry.file_size(gone) > size) {
            return entry.path().filename().string();
        }
    }
    return {};
}

/// A moment to send a signal while the program writes a listing of about 100 MB or more into
/// `directory`: once a file there holds 16 MB, whose name is then put in `file`. The rest of such
/// a listing takes even the release build over a tenth of a second, many times the few
/// milliseconds between two looks at the directory: the signal lands before the file is whole,
/// and a program that let it pass would finish the file and fail its test.
inline std::function<bool()> once_a_file_is_under_way(const std::filesystem::path& directory,
                                                        std::string& file) {
    return [directory, &file] {
        file = file_larger_than(directory, 16U << 20);
        return !file.empty();
    };
}

/// Whether `temporary` is a name the program writes the file `name` under: the time name, ten
/// random letters, digits, - or _, and a word that says the file is incomplete.
inline bool is_temporary_name_of(const std::string& temporary, const std::string& name) {
    const std::string end = ".incomplete";
    const std::size_t random = 10;
    if (temporary.size() != name.size() + 1 + random + end.size() ||
        temporary.compare(0, name.size() + 1, name + ".") != 0 ||
        temporary.compare(name.size() + 1 + random, end.size(), end) != 0) {
        return false;
    }
    return std::all_of(temporary.begin() + static_cast<std::ptrdiff_t>(name.size() + 1),
                       temporary.end() - static_cast<std::ptrdiff_t>(end.size()), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' ||
                                  c == '_';
                       });
}

/// Whether `output` ends with the file prompt and then the line of `name`: the program was
/// stopped after it showed the name.
inline bool ends_with_name(const std::string& output, const std::string& name) {
    const std::string end = shown(texts::file_prompt) + shown(texts::name_line, name);
    return output.size() >= end.size() &&
           output.compare(output.size() - end.size(), end.size(), end) == 0;
}

}  // namespace sosu::testing
