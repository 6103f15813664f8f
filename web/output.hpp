// Where a web file's text goes: a file being written, or a string in tests.
#pragma once

#include <string>
#include <string_view>

namespace mx::web {

class Output {
  public:
    virtual ~Output() = default;
    virtual void Write(std::string_view text) = 0;
};

class StringOutput final : public Output {
  public:
    void Write(std::string_view text) override { text_ += text; }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace mx::web
