// A door kit for screen tests: keys come from a script, output is the ANSI byte stream
// a terminal would get, and the end of the script is a carrier loss.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.hpp"
#include "door/kit/door_kit.hpp"

namespace mx::test {

// Each call appends to output and nothing is drawn; a test replays those bytes to see a screen.
// Keys leave the queue through PollKey, also for InputField, so one script serves single keys and
// typed lines alike.
class FakeKit final : public kit::DoorKit {
  public:
    explicit FakeKit(std::string caller = "Jo Smith", int graphics = 1)
        : caller_(std::move(caller)), graphics_(graphics) {}

    // Queues keys: each byte one key, except that "\x1b[A" style sequences are not split.
    void Type(std::string_view keys) {
        for (char c : keys) keys_.emplace_back(1, c);
    }
    void TypeLine(std::string_view text) {
        Type(text);
        Type("\r");
    }

    std::string output;
    std::vector<std::size_t> clears;  // where in output each ClearScreen began
    long ticks = 0;                   // ticks waited in DelayTicks
    bool exited = false;              // ExitDoor was called
    // The labels in the order they were set; which label each belongs to is not kept.
    std::vector<std::string> status;

    std::string CallerName() const override { return caller_; }
    int GraphicsMode() const override { return graphics_; }
    void SendText(std::string_view text) override { output += text; }
    void SendLine(std::string_view text) override {
        output += text;
        output += "\r\n";
    }
    void ClearScreen() override {
        // Noted before the sequence is added, so output cut at this offset is the screen as it was
        // before the clear.
        clears.push_back(output.size());
        output += "\x1b[0m\x1b[2J\x1b[H";
        // The reset has undone the terminal's colours, so the remembered ones are forgotten.
        // Otherwise SetColour would skip a repeated pair and the text would come out in the
        // default colours.
        fg_ = bg_ = -1;
    }
    void SetColour(int foreground, int background) override {
        if (foreground == fg_ && background == bg_) return;
        // PC colours have blue as 1 and red as 4, ANSI the other way round. Colour 12 on 1 becomes
        // "0;1;31;44": 12 is bright 4. The leading 0 drops the bold left by an earlier bright
        // colour.
        static constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        output += "\x1b[0;";
        if (foreground >= 8) output += "1;";
        output += std::to_string(30 + kPcToAnsi[foreground & 7]) + ";" +
                  std::to_string(40 + kPcToAnsi[background & 7]) + "m";
        fg_ = foreground;
        bg_ = background;
    }
    void MoveCursor(int row, int column) override {
        output += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
    std::string CentreText(std::string_view text) override {
        // The move is relative, so the text is centred only when sent with the cursor in column 1.
        // Twelve characters give column 34 and a move of 33; from 77 characters on no move is
        // added.
        const int column = (80 - static_cast<int>(text.size())) / 2;
        std::string out;
        if (column > 1) out = "\x1b[" + std::to_string(column - 1) + "C";
        return out + std::string(text);
    }
    std::string PollKey() override {
        if (keys_.empty()) {
            // The loss shows only when a key is asked for after the last one was taken, and it is
            // final: keys typed later do not bring the carrier back.
            lost_ = true;
            return "";
        }
        std::string key = keys_.front();
        keys_.pop_front();
        return key;
    }
    bool CarrierLost() override { return lost_; }
    std::string InputField(std::string_view prompt, int foreground, int background,
                           int width) override {
        const int old_fg = fg_, old_bg = bg_;
        output += prompt;
        SetColour(foreground, background);
        // Paints the whole field, then steps back to its start so the typed text lands on it.
        output += std::string(width, ' ');
        output += "\x1b[" + std::to_string(width) + "D";
        std::string text;
        for (;;) {
            std::string key = PollKey();
            if (lost_) {
                // With the carrier watched, the loss ends the program from inside the field and
                // exited stays false. Unwatched, the text typed so far is returned.
                if (watch_) throw kit::DoorExit{0};
                break;
            }
            if (key == "\r") break;
            // Control characters, keys of several bytes and whatever exceeds the width are dropped
            // without an echo. The cast keeps bytes above 127 from counting as negative.
            if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 &&
                static_cast<int>(text.size()) < width) {
                text += key;
                output += key;
            }
        }
        // After a clear, or before the first SetColour, there is no earlier colour to return to,
        // and the field's colours stay.
        if (old_fg >= 0) SetColour(old_fg, old_bg);
        output += "\r\n";
        return text;
    }
    [[noreturn]] void ExitDoor() override {
        exited = true;
        // The throw stands in for the end of the process, so a test can catch it and go on to
        // check the files.
        throw kit::DoorExit{0};
    }
    void SetStatusLabel(int, std::string_view text) override { status.emplace_back(text); }
    void WatchCarrier(bool on) override { watch_ = on; }
    // Only counted, so tests do not really wait.
    void DelayTicks(long n) override { ticks += n; }
    bool FileExists(const std::string& name) override { return mx::FileExists(name); }
    void ShowLocalCursor(bool) override {}

    bool keys_left() const { return !keys_.empty(); }

  private:
    std::string caller_;
    int graphics_;
    std::deque<std::string> keys_;
    bool lost_ = false;
    bool watch_ = false;
    // -1 means not known, which matches no real colour and makes the next SetColour send its
    // sequence.
    int fg_ = -1, bg_ = -1;
};

}  // namespace mx::test
