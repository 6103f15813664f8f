#include "ibbs/journal.hpp"

#include <sys/stat.h>

#include <sstream>

#include "common/files.hpp"

namespace mx::ibbs {

JobJournal JobJournal::Read(const std::string& path) {
    JobJournal journal;
    const std::string text = ReadTextFile(path);
    // Written as one line ending in "end": anything else is not a journal of ours.
    if (text.size() < 5 || text.compare(text.size() - 5, 5, " end\n") != 0) return journal;
    std::istringstream words(text.substr(0, text.size() - 5));
    std::string step;
    words >> step;
    std::uint64_t value = 0;
    while (words >> value) journal.values.push_back(value);
    journal.step = step;
    return journal;
}

void JobJournal::Write(const std::string& path) const {
    std::string text = step;
    for (std::uint64_t value : values) text.append(1, ' ').append(std::to_string(value));
    text += " end\n";
    ReplaceWithBytes(path, text);
}

std::uint64_t FileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return (static_cast<std::uint64_t>(st.st_dev) << 40) ^ static_cast<std::uint64_t>(st.st_ino);
}

}  // namespace mx::ibbs
