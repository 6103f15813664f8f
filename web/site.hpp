// One run of the web page writer: reads the configuration, the wall and the top twits
// of the wall directory (never writing any of them) and writes index.html, the older
// pages, wall.json, wall.atom and style.css into the output directory, which it makes
// when missing (not its parents).
#pragma once

#include <cstddef>
#include <string>

#include "common/clock.hpp"

namespace mx::web {

struct Options {
    std::string out_dir;
    std::size_t lines_per_page = 200;  // newest lines on the first page
    bool all = false;                  // every line on index.html
    std::size_t max_pages = 0;         // 0: as many pages as the wall fills
};

struct Summary {
    std::size_t wall_lines = 0;  // lines on the wall
    std::size_t lines = 0;       // lines written on the pages
    std::size_t pages = 0;
};

// Every file is written beside its name first and renamed over it only once all of
// them are complete; a failure throws (mx::FileError, mx::ConfigError) and leaves the
// previous files as they were. Pages beyond the last one written ("page-N.html" from
// an earlier, longer wall) are removed.
Summary WriteSite(const std::string& wall_dir, const Options& options, const Clock& clock);

}  // namespace mx::web
