/*
 * Writes the lines and the top twits as one JSON object, collected in a string that goes to the
 * output in large pieces. The separator comes before each item but the first, so empty lists and
 * writes between items still give valid JSON.
 */
#include "web/wall_json.hpp"

#include <string>

#include "common/text.hpp"
#include "web/escape.hpp"

namespace mx::web {

namespace {

// Begins with a comma, so it must follow another member of the same object. The name is not
// escaped and has to be a plain literal.
void Field(std::string& json, std::string_view name, std::string_view cp437) {
    json += ", \"";
    json += name;
    json += "\": ";
    AppendJson(json, TrimRight(cp437));
}

}  // namespace

void WriteWallJson(Output& out, const Site& site, std::span<const QuoteRecord> newest) {
    std::string json = "{\n\"bbs_name\": ";
    AppendJson(json, site.bbs_name);
    json += ",\n\"updated\": ";
    AppendJson(json, site.updated);
    json += ",\n\"lines\": [";
    constexpr std::size_t kFlushAt = 1 << 16;
    bool first = true;
    for (const QuoteRecord& q : newest) {
        json += first ? "\n" : ",\n";
        first = false;
        json += "{\"text\": ";
        AppendJson(json, TrimRight(q.text));
        json += ", \"colour\": " + std::to_string(q.colour);
        Field(json, "posted_by", q.posted_by);
        Field(json, "posted_at", q.posted_at);
        Field(json, "author_twitted", std::string_view(&q.author_twitted, 1));
        Field(json, "posted_on", q.posted_on);
        Field(json, "continuation", std::string_view(&q.continuation, 1));
        json += "}";
        if (json.size() >= kFlushAt) {
            out.Write(json);
            json.clear();
        }
    }
    json += "\n],\n\"top_twits\": [";
    first = true;
    // Rows with no twits are listed here too, though the HTML page skips them.
    for (const auto& twit : site.twits.rows) {
        json += first ? "\n" : ",\n";
        first = false;
        json += "{\"name\": ";
        AppendJson(json, TrimRight(twit.name));
        json += ", \"twits\": " + std::to_string(twit.twits) + "}";
    }
    json += "\n]\n}\n";
    out.Write(json);
}

}  // namespace mx::web
