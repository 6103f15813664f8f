// The kit's operations: screen output as ANSI or AVATAR/0, keys decoded from the line,
// the input field, and the time-limit and inactivity watch.
#include "door/kit/kit.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <thread>

#include "common/clock.hpp"
#include "common/colours.hpp"
#include "common/cp437.hpp"
#include "common/files.hpp"
#include "common/text_log.hpp"

namespace mx::kit {

namespace {

constexpr std::chrono::milliseconds kKeySlice{20};
// How often the status line on the sysop's console is drawn again (its minutes left).
constexpr std::chrono::seconds kStatusRedraw{30};
bool Printable(int code) {
    return (code >= 32 && code < 127) || (code >= 128 && code < 255);
}

}  // namespace

std::chrono::milliseconds SteadyMonoClock::Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyMonoClock::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void KitLog::Write(std::string_view line) {
    lines_.emplace_back(line);
    if (path_.empty()) return;
    const mx::DateTime now = mx::SystemClock().Now();
    try {
        mx::TextLog log(path_);  // opened per line: no file until there is something to say
        log.Write(mx::DateText(now) + " " + mx::TimeText(now) + " " + std::string(line));
        log.Close();
    } catch (const mx::FileError& failure) {
        // The log is a help, never a reason to stop the door: its failure goes to stderr
        // (the BBS's log), once.
        if (!failure_reported_) std::cerr << failure.what() << "\n" << std::flush;
        failure_reported_ = true;
    }
}

Kit::Kit(CallerInfo caller, std::unique_ptr<Line> line, std::unique_ptr<MonoClock> clock,
         KitOptions options, std::shared_ptr<KitLog> log)
    : caller_(std::move(caller)),
      encoder_(EncoderFor(EmulationOf(caller_.graphics_mode))),
      line_(std::move(line)),
      clock_(std::move(clock)),
      options_(std::move(options)),
      log_(log ? std::move(log) : std::make_shared<KitLog>()),
      charset_(options_.charset == Charset::kUtf8 ? Charset::kUtf8 : Charset::kCp437) {
    started_ = last_key_ = last_status_ = clock_->Now();
}

Kit::~Kit() {
    Restore();
}

void Kit::Send(std::string_view bytes) {
    if (bytes.empty()) return;
    // Column arithmetic stays in CP437 bytes, one column each; only the line's bytes change.
    if (charset_ == Charset::kUtf8)
        line_->Write(mx::Cp437ToUtf8(bytes));
    else
        line_->Write(bytes);
    if (options_.status_line && options_.status_fd >= 0) {
        // the sysop's console shows what the caller sees
        SendLocal(options_.status_utf8 ? mx::Cp437ToUtf8(bytes) : std::string(bytes));
    }
}

void Kit::SendLocal(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(options_.status_fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;  // a console slower than the caller misses a piece of the mirror
        } else {
            // The sysop's console went away; the caller's visit goes on without it.
            log_->Write(mx::FileError("write", "the local console", n < 0 ? errno : EIO).what());
            options_.status_line = false;
            return;
        }
    }
}

void Kit::SendText(std::string_view text) {
    Send(text);
}

void Kit::SendLine(std::string_view text) {
    std::string bytes(text);
    bytes += "\r\n";
    Send(bytes);
}

void Kit::ClearScreen() {
    Send(encoder_.ClearScreen());
    foreground_ = background_ = -1;
}

void Kit::SetColour(int foreground, int background) {
    foreground = std::clamp(foreground, 0, 15);
    background = std::clamp(background, 0, 7);
    if (foreground == foreground_ && background == background_) return;
    Send(encoder_.Colour(foreground, background, foreground_, background_));
    foreground_ = foreground;
    background_ = background;
}

void Kit::MoveCursor(int row, int column) {
    Send(encoder_.MoveCursor(std::clamp(row, 1, 255), std::clamp(column, 1, 255)));
}

std::string Kit::CentreText(std::string_view text) {
    const int column = (80 - static_cast<int>(text.size())) / 2;
    const int right = column - 1;
    return (right > 0 ? encoder_.CursorRight(right) : std::string()) + std::string(text);
}

void Kit::Fill(std::chrono::milliseconds wait) {
    std::string bytes;
    line_->Read(bytes, wait);
    FeedKeys(bytes);
}

void Kit::FeedKeys(std::string_view bytes) {
    if (charset_ != Charset::kUtf8) {
        keys_.Feed(bytes);
        return;
    }
    std::string cp437;
    utf8_keys_.Feed(bytes, cp437);  // a character CP437 lacks is dropped
    keys_.Feed(cp437);
}

std::optional<mx::Key> Kit::TakeKey() {
    std::optional<mx::Key> key = keys_.Next();
    if (!key && keys_.Waiting()) {
        Fill(mx::kSequenceWait);  // the rest of an escape sequence, or a lone Esc
        key = keys_.Next(false);
    }
    return key;
}

[[noreturn]] void Kit::EndWith(std::string_view notice, int status) {
    log_->Write(std::string(notice));
    Send(encoder_.ResetColours());
    SendLine("");
    SendLine(notice);
    Restore();
    throw DoorExit{status};
}

void Kit::CheckLimits() {
    const auto now = clock_->Now();
    if (now - started_ >= std::chrono::minutes(caller_.minutes_left))
        EndWith(kTimeLimitNotice, kExitTimeLimit);
    if (options_.inactivity.count() > 0 && now - last_key_ >= options_.inactivity)
        EndWith(kInactivityNotice, kExitInactivity);
    if (options_.status_line && now - last_status_ >= kStatusRedraw) DrawStatusLine();
}

std::chrono::milliseconds Kit::NextDeadline() const {
    std::chrono::milliseconds next = started_ + std::chrono::minutes(caller_.minutes_left);
    if (options_.inactivity.count() > 0)
        next = std::min<std::chrono::milliseconds>(next, last_key_ + options_.inactivity);
    if (options_.status_line)
        next = std::min<std::chrono::milliseconds>(next, last_status_ + kStatusRedraw);
    return next;
}

std::string Kit::PollKey() {
    std::optional<mx::Key> key = PollDecodedKey();
    return key ? key->text : std::string();
}

std::optional<mx::Key> Kit::PollDecodedKey() {
    CheckLimits();
    std::optional<mx::Key> key = TakeKey();
    if (!key && !line_->Lost()) {
        Fill(kKeySlice);
        key = TakeKey();
    }
    if (key) last_key_ = clock_->Now();
    return key;
}

std::string Kit::WaitKey() {
    std::optional<mx::Key> key = WaitDecodedKey();
    return key ? key->text : std::string();
}

std::optional<mx::Key> Kit::WaitDecodedKey() {
    for (;;) {
        CheckLimits();  // a deadline that came ends the program or redraws the status line
        std::optional<mx::Key> key = TakeKey();
        if (key) {
            last_key_ = clock_->Now();
            return key;
        }
        if (line_->Lost()) return std::nullopt;
        // one poll until a key, a hang-up or the next deadline
        const auto wait = NextDeadline() - clock_->Now();
        Fill(std::max(wait, std::chrono::milliseconds(1)));
    }
}

Charset Kit::AskCharset(std::chrono::milliseconds bound) {
    charset_ = Charset::kCp437;
    if (emulation() == Emulation::kPlain) return charset_;  // no cursor report to ask for
    line_->Write(kCharsetQuestion);
    std::string bytes;
    std::optional<Charset> answer;
    const auto end = clock_->Now() + bound;
    while (!(answer = TakeCharsetAnswer(bytes)) && !line_->Lost()) {
        const auto now = clock_->Now();
        if (now >= end) break;
        line_->Read(bytes, end - now);
    }
    line_->Write(kCharsetQuestionWipe);
    charset_ = answer.value_or(Charset::kCp437);
    FeedKeys(bytes);  // what the caller typed while the terminal answered
    return charset_;
}

// In local mode too: a closed keyboard (end of input) counts as the caller gone.
bool Kit::CarrierLost() {
    return line_->Lost();
}

std::string Kit::InputField(std::string_view prompt, int foreground, int background, int width) {
    const int old_fg = foreground_, old_bg = background_;
    width = std::max(width, 0);
    SendText(prompt);
    SetColour(foreground, background);
    // the field, then back to its start
    std::string field(width, ' ');
    if (width > 0) field += encoder_.CursorBack(width);
    Send(field);
    std::string text;
    for (;;) {
        const std::optional<mx::Key> key = WaitDecodedKey();
        if (!key) {
            if (CarrierLost()) {
                if (watch_carrier_) {
                    log_->Write("carrier lost in an input field");
                    Restore();
                    throw DoorExit{kExitCarrierLost};
                }
                break;
            }
            continue;
        }
        if (key->code == mx::key::kEnter) break;
        if (key->code == mx::key::kBackspace) {
            if (!text.empty()) {
                text.pop_back();
                Send("\b \b");
            }
        } else if (key->code == mx::key::kEscape) {
            if (!text.empty()) {
                const std::size_t n = text.size();
                std::string back(n, '\b');
                Send(back + std::string(n, ' ') + back);
                text.clear();
            }
        } else if (Printable(key->code) && static_cast<int>(text.size()) < width) {
            text += key->text;
            Send(key->text);
        }
    }
    if (old_fg >= 0)
        SetColour(old_fg, old_bg);
    else
        SetColour(7, 0);
    SendLine("");
    return text;
}

void Kit::ExitDoor() {
    Send(encoder_.ResetColours());
    Restore();
    throw DoorExit{0};
}

void Kit::Restore() {
    if (restored_) return;
    restored_ = true;
    if (options_.status_line && options_.status_fd >= 0) {
        // status line away, colours and cursor back
        static constexpr char kLocalReset[] = "\x1b[0m\x1b[?25h\r\n";
        SendLocal(kLocalReset);
    }
    line_->Restore();
}

void Kit::SetStatusLabel(int slot, std::string_view text) {
    if (!options_.status_line || slot < 0) return;
    if (static_cast<std::size_t>(slot) >= labels_.size()) labels_.resize(slot + 1);
    labels_[slot] = std::string(text);
    DrawStatusLine();
}

void Kit::DrawStatusLine() {
    last_status_ = clock_->Now();
    if (!options_.status_line || options_.status_fd < 0) return;
    const auto used = std::chrono::duration_cast<std::chrono::minutes>(clock_->Now() - started_);
    std::string line = caller_.caller_name + "  node " + std::to_string(caller_.node) + "  " +
                       std::to_string(std::max<long>(0, caller_.minutes_left - used.count())) +
                       " min left";
    for (const std::string& label : labels_)
        if (!label.empty()) line += "  " + label;
    line.resize(79, ' ');
    // saved cursor, row 25 in black on grey, cursor back
    std::string bytes =
        "\x1b"
        "7\x1b[25;1H\x1b[0;30;47m" +
        line +
        "\x1b[0m\x1b"
        "8";
    if (options_.status_utf8) bytes = mx::Cp437ToUtf8(bytes);
    SendLocal(bytes);
}

void Kit::DelayTicks(long ticks) {
    if (ticks <= 0) return;
    clock_->Sleep(mx::TicksToDuration(ticks));
}

bool Kit::FileExists(const std::string& name) {
    return mx::FileExists(name.find('/') == std::string::npos ? mx::LocalPath(name) : name);
}

void Kit::ShowLocalCursor(bool on) {
    if (!options_.status_line || options_.status_fd < 0) return;
    SendLocal(on ? "\x1b[?25h" : "\x1b[?25l");
}

}  // namespace mx::kit
