#pragma once
// Every text of the program, as the exact Shift_JIS (code page 932) bytes of the console it was
// made for: the texts it shows and writes, and the formats of the numbers it reads, of the lines
// of primes and of the file name. The table is the program's complete set of texts, whether
// code fills a text in or does itself what a format says; each text says which. "\n" is one
// line end; "%d", "%ld" and "%s" mark where a number or a name is filled in. The Japanese of
// each piece stands beside it.

#include <cstdint>
#include <string>
#include <string_view>

namespace sosu::texts {

/// Asks for the range in which to look for primes.
inline constexpr std::string_view range_prompt =
    "\x91\x66\x90\x94\x82\xF0\x8B\x81\x82\xDF\x82\xE9\x94\xCD\x88\xCD"    // 素数を求める範囲
    "\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"    // を入力してくださ
    "\x82\xA2\x81\x42\n";                                                 // い。\n

/// Minimum value: the next number is the lower end.
inline constexpr std::string_view lower_bound_prompt = "\x8D\xC5\x8F\xAC\x92\x6C\n";  // 最小値\n

/// Maximum value: the next number is the upper end.
inline constexpr std::string_view upper_bound_prompt = "\x8D\xC5\x91\xE5\x92\x6C\n";  // 最大値\n

/// There were %d primes in the chosen range.
inline constexpr std::string_view count_line =
    "\x91\x49\x91\xF0\x82\xB3\x82\xEA\x82\xBD\x94\xCD\x88\xCD\x82\xCC"    // 選択された範囲の
    "\x92\x86\x82\xC9\x91\x66\x90\x94\x82\xCD%d\x8C\xC2"                  // 中に素数は%d個
    "\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD\x81\x42\n";                 // ありました。\n

/// One prime on a line of its own. The formatter makes these lines itself, straight from the
/// sieve's bits (engine/line_formatter), and its tests check them against this text.
inline constexpr std::string_view prime_line = "%d\n";  // %d\n

/// Write the primes to a file? 0 to write it, 1 not to.
inline constexpr std::string_view file_prompt =
    "\x91\x66\x90\x94\x82\xF0\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC9"    // 素数をファイルに
    "\x8F\x6F\x97\xCD\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48\x8F\x6F"    // 出力しますか？出
    "\x97\xCD\x82\xB7\x82\xE9\x8F\xEA\x8D\x87\x82\xCD\x94\xBC\x8A\x70"    // 力する場合は半角
    "\x82\xC5" "0\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD"        // で0を入力してく
    "\x82\xBE\x82\xB3\x82\xA2\x81\x42\x8F\x6F\x97\xCD\x82\xB3\x82\xB9"    // ださい。出力させ
    "\x82\xC8\x82\xA2\x8F\xEA\x8D\x87\x82\xC9\x82\xCD\x94\xBC\x8A\x70"    // ない場合には半角
    "\x82\xC5" "1\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD"        // で1を入力してく
    "\x82\xBE\x82\xB3\x82\xA2\x81\x42\n"                                  // ださい。\n
    "\x81\x69\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x82\xB1\x82\xCC"    // （ファイルはこの
    "\x8E\xC0\x8D\x73\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0"    // 実行ファイルがあ
    "\x82\xE9\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B\x82\xC9\x8D\xEC"    // るフォルダーに作
    "\x82\xE7\x82\xEA\x82\xDC\x82\xB7\x81\x42\x81\x6A\n";                 // られます。）\n

/// The result file's name: the time stamp in decimal, filled in by the file offer.
inline constexpr std::string_view file_name_format = "%ld";  // %ld

/// Shows the result file's name.
inline constexpr std::string_view name_line = "%s\n";  // %s\n

/// The mode the result file was first opened in: a file under the name emptied, then written.
/// No code opens it so: the file is written under a name of its own and renamed onto the time
/// name (platform/durable_write), so that the name never holds a part of a listing, whatever
/// cuts the write short. What the name holds in the end is what this mode left: the listing
/// alone. The file offer's tests check that against this text.
inline constexpr std::string_view file_mode = "w";  // w

/// The file could not be created.
inline constexpr std::string_view failure_notice =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8D\xEC\x90\xAC\x82\xC5"    // ファイルを作成で
    "\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\n"; // きませんでした。\n

/// Calculate again? 0 to go on, 1 to end the program.
inline constexpr std::string_view continue_prompt =
    "\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80\x82\xF0\x91\xB1\x8D\x73"    // プログラムを続行
    "\x82\xB5\x82\xC4\x81\x41\x8D\xC4\x82\xD1\x8C\x76\x8E\x5A\x82\xF0"    // して、再び計算を
    "\x82\xE2\x82\xE7\x82\xB9\x82\xDC\x82\xB7\x82\xA9\x81\x48\n"          // やらせますか？\n
    "\x82\xE0\x82\xA4\x82\x50\x93\x78\x8C\x76\x8E\x5A\x82\xF0\x82\xB3"    // もう１度計算をさ
    "\x82\xB9\x82\xE9\x8F\xEA\x8D\x87\x82\xC9\x82\xCD\x94\xBC\x8A\x70"    // せる場合には半角
    "\x82\xC5" "0\x81\x41\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80"        // で0、プログラム
    "\x82\xF0\x8F\x49\x97\xB9\x82\xB3\x82\xB9\x82\xE9\x82\xC9\x82\xCD"    // を終了させるには
    "\x94\xBC\x8A\x70\x82\xC5" "1\x82\xF0\x93\xFC\x97\xCD\x82\xB5"        // 半角で1を入力し
    "\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42\n";                 // てください。\n

/// The program has ended.
inline constexpr std::string_view end_notice =
    "\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80\x82\xF0\x8F\x49\x97\xB9"    // プログラムを終了
    "\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42\n";                         // しました。\n

/// The program goes on; an empty line follows.
inline constexpr std::string_view continue_notice =
    "\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80\x82\xF0\x91\xB1\x8D\x73"    // プログラムを続行
    "\x82\xB5\x82\xDC\x82\xB7\x81\x63\n"                                  // します…\n
    "\n";                                                                 // \n

/// Every number is read as this format reads a signed decimal int. The number input reads it
/// itself (dialogue/number_input), to take a line without a number and ask again, and its tests
/// check each read against this text.
inline constexpr std::string_view number_format = "%d";  // %d

/// `text` with its one placeholder replaced by `value`.
std::string fill(std::string_view text, std::string_view value);

/// `text` with its one placeholder replaced by the decimal form of `value`.
std::string fill(std::string_view text, std::int64_t value);

}  // namespace sosu::texts
