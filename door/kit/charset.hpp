// The character set of the caller's terminal. The door's screens and texts are CP437;
// a UTF-8 terminal gets each CP437 byte as its Unicode character and types UTF-8 that
// is read back into CP437, one key per character. "auto" asks the terminal once.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mx::kit {

enum class Charset { kCp437, kUtf8, kAuto };

// "cp437", "utf8" or "auto" (any case; "utf-8" too); nothing for another name.
std::optional<Charset> CharsetNamed(std::string_view name);
std::string_view CharsetName(Charset charset);

// The question auto asks: back to column 1, a two-byte UTF-8 character ("é"), then a
// cursor-position request. A UTF-8 terminal shows one character and reports column 2;
// a CP437 (or any 8-bit) terminal shows two and reports column 3. Neither byte of the
// character is a C1 control, so an 8-bit terminal cannot swallow one.
inline constexpr std::string_view kCharsetQuestion = "\r\xc3\xa9\x1b[6n";
// Sent after the answer (or its time-out): the test character wiped from the row.
inline constexpr std::string_view kCharsetQuestionWipe = "\r\x1b[K";
// How long a terminal may take to answer before the door goes on in CP437.
inline constexpr std::chrono::milliseconds kCharsetAnswerWait{1000};

// Looks for a cursor-position report (ESC [ row ; column R) in bytes: when found, it is
// taken out of bytes (the keys around it stay) and the charset it shows is returned.
std::optional<Charset> TakeCharsetAnswer(std::string& bytes);

}  // namespace mx::kit
