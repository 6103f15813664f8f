// A wall directory for the web page writer's tests: configuration, quotes (oldest
// first, as the file holds them) and top twits written as records; and the pages read
// back as rows of text and colour.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::web::test {

inline QuoteRecord Quote(const std::string& text, int colour, const std::string& by = "Jo Smith",
                         char continuation = 'N', const std::string& board = "Far BBS",
                         const std::string& on = "02-14-2026") {
    QuoteRecord q;
    q.text = text;
    q.colour = static_cast<std::int16_t>(colour);
    q.posted_by = by;
    q.posted_at = board;
    q.posted_on = on;
    q.continuation = continuation;
    return q;
}

// A post as the door stores it: its last line first.
inline std::vector<QuoteRecord> Post(const std::vector<std::string>& lines, int colour,
                                     const std::string& by) {
    std::vector<QuoteRecord> records;
    for (std::size_t i = lines.size(); i >= 1; --i) {
        records.push_back(Quote(lines[i - 1], colour, by, i == 1 ? 'N' : 'Y'));
    }
    return records;
}

class WebWall {
  public:
    explicit WebWall(int backdrop = 3, const std::string& bbs_name = "Test Board") {
        Config(backdrop, bbs_name);
        out = dir / "out";
        std::filesystem::create_directory(out);
    }
    void Config(int backdrop, const std::string& bbs_name) const {
        ConfigRecord config = ConfigRecord::Defaults();
        config.backdrop_number = static_cast<std::int16_t>(backdrop);
        config.bbs_name = bbs_name;
        dir.Write("MURALIX.CFG", config.Encode());
    }
    void Quotes(const std::vector<QuoteRecord>& quotes) const {
        std::string bytes;
        for (const auto& q : quotes) bytes += q.Encode();
        dir.Write("MURALIX.DAT", bytes);
    }
    void Twits(const std::vector<std::pair<std::string, int>>& twits) const {
        std::string bytes;
        for (const auto& [name, count] : twits) {
            TopTwitRecord t;
            t.name = name;
            t.twits = static_cast<std::int16_t>(count);
            t.mark = count > 0 ? 8 : 0;
            bytes += t.Encode();
        }
        dir.Write("MURALIX.TTT", bytes);
    }
    std::string Out(const std::string& name) const { return dir.Read("out/" + name); }

    mx::test::TempDir dir;
    std::string out;
};

// HTML text back to its characters.
inline std::string Unescape(std::string text) {
    const std::pair<std::string, std::string> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, c] : entities) {
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, entity.size(), c);
        }
    }
    return text;
}

// One line of the wall as a page shows it: its 80 columns (trailing blanks removed)
// and the colour classes of the name and the text.
struct ShownRow {
    std::string text;
    std::string author_class;  // "" without a name
    std::string text_class;
    bool operator==(const ShownRow&) const = default;
};

inline std::vector<ShownRow> Rows(const std::string& html) {
    std::vector<ShownRow> rows;
    static const std::regex line("<div class=\"l\">(.*)</div>");
    static const std::regex tag("<[^>]*>");
    static const std::regex author("class=\"a (f[0-9]+)\"");
    static const std::regex text("class=\"q (f[0-9]+)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::string inner = (*it)[1];
        ShownRow row;
        row.text = Unescape(std::regex_replace(inner, tag, ""));
        row.text.erase(row.text.find_last_not_of(' ') + 1);
        std::smatch m;
        if (std::regex_search(inner, m, author)) row.author_class = m[1];
        if (std::regex_search(inner, m, text)) row.text_class = m[1];
        rows.push_back(row);
    }
    return rows;
}

// The bylines under the posts, unescaped.
inline std::vector<std::string> Bylines(const std::string& html) {
    std::vector<std::string> out;
    static const std::regex byline("<div class=\"m\">(.*)</div>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), byline);
         it != std::sregex_iterator(); ++it) {
        out.push_back(Unescape((*it)[1]));
    }
    return out;
}

// A cell of the screen block atop index.html: its character and PC colours.
struct ShownCell {
    char32_t character = U' ';
    int foreground = -1;
    int background = -1;
    bool operator==(const ShownCell&) const = default;
};

// The code points of UTF-8 text.
inline std::u32string CodePoints(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int extra = b < 0x80 ? 0 : b < 0xe0 ? 1 : b < 0xf0 ? 2 : 3;
        char32_t c = extra == 0 ? b : b & (0x3f >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        }
        out += c;
        i += 1 + extra;
    }
    return out;
}

// The screen block as rows of cells (an empty list when the page has none).
inline std::vector<std::vector<ShownCell>> ScreenCells(const std::string& html) {
    std::vector<std::vector<ShownCell>> rows;
    const auto start = html.find("<div class=\"screen\">");
    if (start == std::string::npos) return rows;
    const std::string block = html.substr(start, html.find("</div>\n</div>", start) - start);
    static const std::regex row("<div class=\"r\">(.*)");
    static const std::regex run("<span class=\"f([0-9]+) b([0-9]+)\">([^<]*)</span>");
    for (auto r = std::sregex_iterator(block.begin(), block.end(), row);
         r != std::sregex_iterator(); ++r) {
        const std::string inner = (*r)[1];
        std::vector<ShownCell> cells;
        for (auto it = std::sregex_iterator(inner.begin(), inner.end(), run);
             it != std::sregex_iterator(); ++it) {
            for (char32_t c : CodePoints(Unescape((*it)[3]))) {
                cells.push_back({c, std::stoi((*it)[1]), std::stoi((*it)[2])});
            }
        }
        rows.push_back(cells);
    }
    return rows;
}

// A row as the door draws it: the name at column 2, the text at 50 - length / 2.
inline std::string DoorRow(const std::string& author, const std::string& text) {
    std::string row(80, ' ');
    row.replace(1, author.size(), author);
    row.replace(50 - 1 - text.size() / 2, text.size(), text);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

}  // namespace mx::web::test
