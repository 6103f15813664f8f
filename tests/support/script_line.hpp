// A scripted line for tests: the caller's keys are given up front, everything the kit
// sends is kept. When the keys are used up the carrier is gone (end of input).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "door/kit/line.hpp"

namespace mx::test {

class ScriptLine final : public kit::Line {
  public:
    explicit ScriptLine(std::string input = {}) : input_(std::move(input)) {}

    // More keys for the caller to type.
    void Push(std::string_view keys) { input_ += keys; }
    // Everything the kit sent.
    const std::string& output() const { return output_; }
    void ClearOutput() { output_.clear(); }
    // Drops the carrier now, with keys still unread.
    void Hangup() { lost_ = true; }

    void Read(std::string& out, std::chrono::milliseconds wait) override;
    void Write(std::string_view bytes) override;
    bool Lost() const override { return lost_; }

  private:
    std::string input_;
    std::size_t next_ = 0;
    std::string output_;
    bool lost_ = false;
};

}  // namespace mx::test
