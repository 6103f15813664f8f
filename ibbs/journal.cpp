#include "ibbs/journal.hpp"


#include <sstream>

namespace mx::ibbs {

namespace {

constexpr std::string_view kLineEnd = " end\n";

bool EndsWhole(std::string_view text) {
    return text.size() >= kLineEnd.size() && text.substr(text.size() - kLineEnd.size()) == kLineEnd;
}

// The words of one line without its end: the step, then its numbers.
JobJournal Parse(std::string_view words_text) {
    JobJournal journal;
    std::istringstream words{std::string(words_text)};
    words >> journal.step;
    std::uint64_t value = 0;
    while (words >> value) journal.values.push_back(value);
    return journal;
}

}  // namespace

JobJournal JobJournal::Read(const std::string& path) {
    const std::string text = ReadTextFile(path);
    // Written as one line ending in "end": anything else is not a journal of ours.
    if (text.size() < 5 || !EndsWhole(text)) return {};
    return Parse(std::string_view(text).substr(0, text.size() - kLineEnd.size()));
}

std::vector<JobJournal> JobJournal::ReadLines(const std::string& path) {
    const std::string text = ReadTextFile(path);
    std::vector<JobJournal> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line = std::string_view(text).substr(start, end + 1 - start);
        if (!EndsWhole(line)) break;  // not ours, or cut short: nothing after it counts
        lines.push_back(Parse(line.substr(0, line.size() - kLineEnd.size())));
    }
    return lines;
}

std::string JobJournal::Line() const {
    std::string text = step;
    for (std::uint64_t value : values) text.append(1, ' ').append(std::to_string(value));
    text += kLineEnd;
    return text;
}

void JobJournal::Write(const std::string& path) const {
    ReplaceWithBytes(path, Line());
}

GrowingJournal::GrowingJournal(const std::string& path)
    : file_(path, 1, RecordFile::Mode::kScratch), end_(file_.Size()) {}

void GrowingJournal::Append(const JobJournal& line) {
    const std::string text = line.Line();
    file_.WriteMany(end_ + 1, text);
    file_.Sync();
    end_ += text.size();
}

}  // namespace mx::ibbs
