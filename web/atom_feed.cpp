/*
 * Builds the wall's Atom feed as one string and hands it to the output in a single write.
 * WriteAtomFeed takes the newest posts, up to kFeedPosts, and WriteEntry turns each into an entry.
 * An entry's id is a UUID hashed from the post's content and the number of older posts just like
 * it, so it does not rest on the post's place in the feed. Text from the records stays CP437 until
 * AppendHtml converts and escapes it. A post's span must hold at least one line, as its first line
 * supplies the author, board and date.
 */
#include "web/atom_feed.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/text.hpp"
#include "common/wall_view.hpp"
#include "web/escape.hpp"

namespace mx::web {

namespace {

// Two FNV-1a hashes of 64 bits from different starts: 128 bits for a UUID.
struct Hash128 {
    std::uint64_t high = 0xcbf29ce484222325ULL, low = 0x84222325cbf29ce4ULL;
    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            // Where char is signed, a byte above 127 would otherwise extend its sign over the
            // upper bits and give another hash.
            const auto b = static_cast<unsigned char>(c);
            high = (high ^ b) * 0x100000001b3ULL;
            low = (low ^ b) * 0x100000001b3ULL;
            low ^= low >> 29;  // the two must not move in step
        }
    }
    // The zero byte ends the field, so "ab", "c" and "a", "bc" hash differently. Its length is
    // given because a view made from the literal alone would be empty. Trailing blanks do not
    // count.
    void Field(std::string_view bytes) {
        Add(TrimRight(bytes));
        Add(std::string_view("\0", 1));
    }
};

// "urn:uuid:" and the hash as a UUID of version 8 (made by its writer) and the RFC variant.
std::string Uuid(Hash128 h) {
    // The version is the first digit of the third group, and the variant is the top two bits of
    // the fourth, which therefore starts with 8, 9, a or b.
    h.high = (h.high & ~0xf000ULL) | 0x8000ULL;
    h.low = (h.low & ~(3ULL << 62)) | (2ULL << 62);
    char text[64];
    std::snprintf(text, sizeof text, "urn:uuid:%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(h.high >> 32),
                  static_cast<unsigned>((h.high >> 16) & 0xffff),
                  static_cast<unsigned>(h.high & 0xffff), static_cast<unsigned>(h.low >> 48),
                  static_cast<unsigned long long>(h.low & 0xffffffffffffULL));
    return text;
}

// Leaves out the count of alike posts, so that equal posts get equal hashes and can be counted by
// them.
Hash128 PostHash(std::span<const QuoteRecord> lines) {
    Hash128 h;
    for (const QuoteRecord& q : lines) {
        h.Field(q.text);
        h.Field(std::to_string(q.colour));
    }
    const QuoteRecord& first = lines.front();
    h.Field(first.posted_by);
    h.Field(first.posted_at);
    h.Field(first.posted_on);
    return h;
}

// "yyyy-mm-ddT00:00:00Z" from a stored "mm-dd-yyyy", or nothing when it names no real
// day. The wall keeps no time of day, and the boards' clocks are taken as UTC.
std::optional<std::string> AtomDate(std::string_view mm_dd_yyyy) {
    const std::string date = TrimRight(mm_dd_yyyy);
    // Must come before the substr calls, which throw on a string too short for their offsets.
    // "02-14-2026" becomes "2026-02-14T00:00:00Z".
    if (!DayNumber(date)) return std::nullopt;
    return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2) + "T00:00:00Z";
}

std::string AtomTime(const DateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

void Element(std::string& xml, std::string_view name, std::string_view cp437) {
    xml += "<";
    xml += name;
    xml += ">";
    AppendHtml(xml, cp437);  // the HTML escapes are XML's too
    xml += "</";
    xml += name;
    xml += ">\n";
}

void WriteEntry(std::string& xml, const Site& site, std::span<const QuoteRecord> lines,
                std::size_t alike_before) {
    const QuoteRecord& first = lines.front();
    const std::string author = ShortAuthor(first.posted_by);
    xml += "<entry>\n<id>" + EntryId(lines, alike_before) + "</id>\n";
    Element(xml, "title", TrimRight(first.text));
    xml += "<author>";
    Element(xml, "name", author.empty() ? "?" : author);
    xml += "</author>\n";
    // A post whose date is not a real day takes the site's update time, so that the entry still
    // has a valid date.
    const std::string when = AtomDate(first.posted_on).value_or(AtomTime(site.updated_at));
    xml += "<updated>" + when + "</updated>\n";
    xml += "<category term=\"";
    AppendHtml(xml, TrimRight(first.posted_at));
    xml += "\"/>\n<content type=\"text\">";
    for (const QuoteRecord& q : lines) {
        AppendHtml(xml, TrimRight(q.text));
        xml += "\n";
    }
    xml += "\n";
    // \xfa is the middle dot in CP437, which AppendHtml converts. A UTF-8 dot here would be
    // converted byte by byte.
    AppendHtml(xml, author + " \xfa " + TrimRight(first.posted_at) + " \xfa " +
                        TrimRight(first.posted_on));
    xml += "</content>\n</entry>\n";
}

}  // namespace

std::string EntryId(std::span<const QuoteRecord> lines, std::size_t alike_before) {
    Hash128 h = PostHash(lines);
    h.Field(std::to_string(alike_before));
    return Uuid(h);
}

void WriteAtomFeed(Output& out, const Site& site, std::span<const QuoteRecord> newest,
                   std::span<const Span> posts) {
    const std::string title = site.bbs_name + " - Graffiti Wall";
    // The feed's id rests on the board's name alone, so it is the same from run to run until the
    // name changes.
    Hash128 feed;
    feed.Field(site.bbs_name);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
        "<id>" +
        Uuid(feed) + "</id>\n";
    Element(xml, "title", title);
    xml += "<updated>" + AtomTime(site.updated_at) + "</updated>\n";
    xml += "<author>";
    Element(xml, "name", site.bbs_name.empty() ? "?" : site.bbs_name);
    xml +=
        "</author>\n"
        "<link rel=\"alternate\" type=\"text/html\" href=\"index.html\"/>\n"
        "<link rel=\"self\" type=\"application/atom+xml\" href=\"wall.atom\"/>\n"
        "<generator>mx-web</generator>\n";
    const std::size_t count = std::min(posts.size(), kFeedPosts);
    std::vector<std::uint64_t> keys(count);
    for (std::size_t p = 0; p < count; ++p) {
        keys[p] = PostHash(newest.subspan(posts[p].first, posts[p].size)).high;
    }
    for (std::size_t p = 0; p < count; ++p) {
        std::size_t alike_before = 0;  // alike posts older than this one
        // Posts run newest first, so a higher index is older. Three alike posts get 2, 1 and 0
        // from the top, which keeps their ids apart.
        for (std::size_t q = p + 1; q < count; ++q) alike_before += keys[q] == keys[p];
        WriteEntry(xml, site, newest.subspan(posts[p].first, posts[p].size), alike_before);
    }
    xml += "</feed>\n";
    out.Write(xml);
}

}  // namespace mx::web
