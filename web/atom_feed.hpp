// "wall.atom": an Atom 1.0 feed of the newest posts, one entry per post with its lines as
// the entry's text, the author's short name, the board and the day it was posted. An
// entry's id comes from what the post holds, so every run gives a post the same id and
// a feed reader shows it once.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "common/records.hpp"
#include "web/output.hpp"
#include "web/wall_page.hpp"

namespace mx::web {

inline constexpr std::size_t kFeedPosts = 50;

// The lines a run must read to fill the feed.
inline constexpr std::size_t kFeedLines = kFeedPosts * kMostLinesOfAPost;

// The id of a post: "urn:uuid:" and a UUID made from its lines, author, board and date,
// and from how many posts alike the feed holds that are older, so that a post sent twice
// still gets two ids.
std::string EntryId(std::span<const QuoteRecord> lines, std::size_t alike_before);

// The feed of the first kFeedPosts posts of newest.
void WriteAtomFeed(Output& out, const Site& site, std::span<const QuoteRecord> newest,
                   std::span<const Span> posts);

}  // namespace mx::web
