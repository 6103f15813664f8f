// Keys from a keyboard or a caller's line: the bytes a terminal sends turned into one
// key each (escape sequences of cursor and function keys, the several forms of Enter).
// The console and the door kit both decode through KeyDecoder.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mx {

// Key codes: a byte 0-255 is a CP437 character (Enter is 13, Backspace 8, Escape 27);
// cursor and function keys are 256 plus their PC scan code.
namespace key {
inline constexpr int kEnter = 13;
inline constexpr int kBackspace = 8;
inline constexpr int kEscape = 27;
inline constexpr int kF1 = 256 + 59;  // F2 to F10 follow in order
inline constexpr int kF10 = 256 + 68;
inline constexpr int kHome = 256 + 71;
inline constexpr int kUp = 256 + 72;
inline constexpr int kPageUp = 256 + 73;
inline constexpr int kLeft = 256 + 75;
inline constexpr int kRight = 256 + 77;
inline constexpr int kEnd = 256 + 79;
inline constexpr int kDown = 256 + 80;
inline constexpr int kPageDown = 256 + 81;
inline constexpr int kInsert = 256 + 82;
inline constexpr int kDelete = 256 + 83;
// The keyboard closed (end of input).
inline constexpr int kEndOfInput = -1;
// An escape sequence of a key that has no code here (Ctrl-arrows, F11, ...).
inline constexpr int kUnknown = -2;
}  // namespace key

// How long the rest of an escape sequence may lag behind its ESC before the bytes are
// taken as they stand (a lone Esc key).
inline constexpr std::chrono::milliseconds kSequenceWait{50};

struct Key {
    int code;          // a CP437 byte 0-255 or one of key::
    std::string text;  // the key's bytes: the character, "\r" for Enter, a sequence as sent
};

// Bytes in, keys out. CR, LF, CR LF and CR NUL are each one Enter; NUL alone is dropped;
// DEL is Backspace; ESC [ ... and ESC O x are one key each.
class KeyDecoder {
  public:
    void Feed(std::string_view bytes) { input_.append(bytes); }
    // The next key, or nothing when no bytes wait. While the bytes hold only the start
    // of an escape sequence and its rest may still follow, nothing either: wait up to
    // kSequenceWait for more, then ask with rest_may_follow false to take the sequence
    // as it stands.
    std::optional<Key> Next(bool rest_may_follow = true);
    // Bytes wait that are not a whole key yet.
    bool Waiting() const { return !input_.empty(); }

  private:
    std::string input_;
    bool after_cr_ = false;  // an LF or NUL right after CR belongs to the same Enter
};

}  // namespace mx
