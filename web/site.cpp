/*
 * Builds a complete set of web files from one wall directory. WriteSite reads the configuration,
 * the newest lines and the top twits, groups lines into posts and posts into pages, and writes
 * each file through a StagedFile. The order of the steps is what protects the served files: all
 * input is read and all output finished before the first rename, and leftover pages go last.
 */
#include "web/site.hpp"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "common/config.hpp"
#include "common/files.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "common/wall_reader.hpp"
#include "common/wall_view.hpp"
#include "web/atom_feed.hpp"
#include "web/staged_file.hpp"
#include "web/style.hpp"
#include "web/wall_json.hpp"
#include "web/wall_page.hpp"
#include "web/wall_screen.hpp"

namespace mx::web {

namespace {

TopTwits ReadTopTwits(const std::string& path) {
    TopTwits twits;
    // A missing file is not a failure: present stays false, which tells it apart from a file that
    // is there but holds no records.
    if (!FileExists(path)) return twits;
    twits.present = true;
    RecordFile file(path, TopTwitRecord::kSize, RecordFile::Mode::kReadOnly);
    RecordReader reader(file, file.CutCount());
    std::string_view bytes;
    while (reader.Next(bytes)) twits.rows.push_back(TopTwitRecord::Decode(bytes));
    file.Close();
    return twits;
}

std::string OutPath(const std::string& out_dir, std::string_view name) {
    std::string path = out_dir.empty() ? std::string(".") : out_dir;
    // "out" and "out/" both lead to "out/index.html".
    if (path.back() != '/') path += '/';
    return path + std::string(name);
}

// The output directory, made when missing with the mode the umask leaves. Its parents
// are the sysop's to make: a missing one is named.
void MakeOutputDirectory(const std::string& out_dir) {
    if (out_dir.empty()) return;
    try {
        MakeDirectory(out_dir);
    } catch (const FileError& e) {
        // ENOENT means that a directory above is missing and gets the fuller message below; other
        // errors keep their own number.
        if (e.error_number() != ENOENT) throw FileError("create", out_dir, e.error_number());
        // Trailing slashes come off first, or the search would find the one at the end. "a/b/"
        // gives "a", "b" gives "." and "/b" gives "/".
        std::string parent = out_dir.substr(0, out_dir.find_last_not_of('/') + 1);
        const auto slash = parent.rfind('/');
        parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
        throw FileError("create", out_dir, ENOENT, "the directory " + parent + " does not exist");
    }
}

// The number of a "page-N.html" name, or 0.
std::size_t PageNumberOf(std::string_view name) {
    constexpr std::string_view kPrefix = "page-", kSuffix = ".html";
    // The <= leaves at least one character between prefix and suffix, so digits.front() below has
    // something to read.
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix)) {
        return 0;
    }
    const std::string_view digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    // Nine digits cannot overflow the sum. A leading zero is refused, so "page-02.html" counts as
    // 0 and is not removed.
    if (digits.size() > 9 || digits.front() == '0') return 0;
    std::size_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

// Older pages an earlier run wrote that this run has no lines for.
void RemovePagesAfter(const std::string& out_dir, std::size_t last) {
    const std::string dir = out_dir.empty() ? std::string(".") : out_dir;
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr) throw FileError("read", dir, errno);
    // Names are gathered first and deleted after the scan, because readdir makes no promise about
    // entries that change while it runs. Names that are not pages give 0, which is not above last,
    // and so are kept.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(handle)) {
        if (PageNumberOf(entry->d_name) > last) stale.emplace_back(entry->d_name);
    }
    ::closedir(handle);
    for (const auto& name : stale) DeleteFile(OutPath(out_dir, name));
}

}  // namespace

Summary WriteSite(const std::string& wall_dir, const Options& options, const Clock& clock) {
    const std::string config_path = FilePath(wall_dir, kWallConfigName);
    const ConfigRecord config = LoadConfig(config_path);
    Site site;
    site.bbs_name = TrimRight(config.bbs_name);
    site.backdrop = &BackdropFor(config.backdrop_number);
    site.updated_at = clock.Now();
    // The clock is read once, so every file of the run shows the same time.
    site.updated = DateText(site.updated_at) + " " + TimeText(site.updated_at);

    const std::size_t per_page = options.all ? 0 : options.lines_per_page;
    // The pages, the door's first page and the feed each need their newest lines.
    const std::size_t to_read = std::max({LinesToRead(per_page, options.max_pages),
                                          static_cast<std::size_t>(kLinesPerPage), kFeedLines});
    const NewestQuotes wall = ReadNewestQuotes(FilePath(wall_dir, kQuoteDatabaseName), to_read);
    site.twits = ReadTopTwits(FilePath(wall_dir, kTopTwitsName));
    // A missing backdrop leaves the door's lines on a cleared screen, as in the door.
    site.screen = FirstWallPage(ReadTextFile(FilePath(wall_dir, site.backdrop->file)),
                                *site.backdrop, wall.quotes, wall.count);

    const std::vector<Span> posts = GroupPosts(wall.quotes);
    std::vector<Page> pages = SplitPages(posts, per_page);
    // 0 means no limit. Pages run from newest to oldest, so the cut drops the oldest.
    if (options.max_pages != 0 && pages.size() > options.max_pages) {
        pages.resize(options.max_pages);
    }
    site.pages = pages.size();
    // More lines may have been read than the pages show, since the feed and the door's page have
    // needs of their own. The end of the last page is the number shown: if it ends at 412,
    // wall.json gets 412 lines. This relies on SplitPages giving at least one page, even for an
    // empty wall.
    const std::size_t shown = pages.back().lines.end();
    const std::span<const QuoteRecord> lines(wall.quotes.data(), shown);

    MakeOutputDirectory(options.out_dir);
    // Everything is staged before anything replaces a served file.
    std::vector<std::unique_ptr<StagedFile>> staged;
    // Held by pointer because a StagedFile cannot be copied or moved, and the reference returned
    // must survive the vector's growth. If anything throws, destroying the vector removes the
    // staging files not yet committed.
    auto stage = [&](std::string_view name) -> StagedFile& {
        staged.push_back(std::make_unique<StagedFile>(OutPath(options.out_dir, name)));
        return *staged.back();
    };
    stage("style.css").Write(StyleSheet());
    for (std::size_t n = pages.size(); n >= 1; --n) {  // the oldest page first
        WritePage(stage(PageFileName(n)), site, n, pages[n - 1], wall.quotes, posts);
    }
    WriteWallJson(stage("wall.json"), site, lines);
    WriteAtomFeed(stage("wall.atom"), site, wall.quotes, posts);
    // Two loops, not one: Finish flushes and closes, so a full disk shows up here while every old
    // file is still in place. Commit then follows the staging order, which replaces the first page
    // after the older ones.
    for (auto& file : staged) file->Finish();
    for (auto& file : staged) file->Commit();
    RemovePagesAfter(options.out_dir, pages.size());

    Summary summary;
    summary.wall_lines = wall.count;
    summary.lines = shown;
    summary.pages = pages.size();
    return summary;
}

}  // namespace mx::web
