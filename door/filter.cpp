/*
 * Masks listed words in a line about to be saved. FilterLine loads the list on its first call and
 * keeps it for later lines, while MaskBadWords edits the text in place and its hit count decides
 * whether the twit flag is set.
 */
#include "door/filter.hpp"

#include "common/files.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/session.hpp"

namespace mx::door {

std::vector<std::string> ReadBadWords(const std::string& path) {
    std::vector<std::string> entries;
    for (auto& line : mx::SplitLines(mx::ReadTextFile(path))) {
        std::string entry = mx::TrimRight(line);
        if (!mx::Trim(entry).empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

int MaskBadWords(std::string& text, const std::vector<std::string>& entries) {
    int hits = 0;
    for (const auto& raw : entries) {
        if (mx::Trim(raw).empty()) continue;  // a lone blank would match every line
        // The added blank demands a word end: "BAD" hits "bad day" and a closing "bad", but not
        // "badge".
        const std::string entry = mx::Upper(mx::TrimRight(raw)) + ' ';
        // Every position is tested against the line as it stood when this entry began.
        const std::string subject = mx::Upper(text) + ' ';
        const std::size_t length = entry.size();
        for (std::size_t i = 0; i + length <= subject.size(); ++i) {
            if (subject.compare(i, length, entry) != 0) continue;
            ++hits;
            // k + 1 leaves the added blank out of the mask, so "bad day" becomes "*** day".
            for (std::size_t k = 0; k + 1 < length && i + k < text.size(); ++k) text[i + k] = '*';
        }
    }
    return hits;
}

void PostFilter::FilterLine(std::string& text) {
    if (!entries_) entries_ = ReadBadWords(session_.Path(mx::kBadWordListName));
    if (MaskBadWords(text, *entries_) > 0 && session_.settings.auto_twit) {
        session_.UpdateUser([](mx::UserRecord& user) { user.twit_flag = 'Y'; });
    }
}

}  // namespace mx::door
