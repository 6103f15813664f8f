// The scripted test line: all waiting keys at once, end of input when none are left.
#include "tests/support/script_line.hpp"

namespace mx::test {

void ScriptLine::Read(std::string& out, std::chrono::milliseconds) {
    if (lost_) return;
    if (next_ >= input_.size()) {
        lost_ = true;
        return;
    }
    out.append(input_, next_);
    next_ = input_.size();
}

void ScriptLine::Write(std::string_view bytes) {
    if (!lost_) output_ += bytes;
}

}  // namespace mx::test
