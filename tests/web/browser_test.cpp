// The page in a real browser: headless Chromium draws index.html of a small wall into a
// PNG; cells of the door's screen atop it hold the backdrop art's and the quotes' colours,
// and the pixels where the browser laid out the list's first text hold that line's colour
// on the list's background. Skipped only where Chromium cannot start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "common/clock.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/web/web_wall.hpp"
#include "web/site.hpp"
#include "web/style.hpp"

namespace mx::web {
namespace {

// Where Debian installs it, or the first "chromium" on the PATH.
std::string FindChromium() {
    if (::access("/usr/bin/chromium", X_OK) == 0) return "/usr/bin/chromium";
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // Without another colon, find gives npos and the end of the string is taken instead; start
        // then passes the end and the loop stops after this last entry.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/chromium";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A run stopped at the time limit keeps finished false and status -1, so a caller checks finished
// before it trusts status. Otherwise status is the exit status, or 128 plus the signal.
struct BrowserRun {
    bool finished = false;
    int status = -1;
    std::string log;  // the browser's stderr
};

// One headless run with its own new profile directory; the browser's own processes are
// ended with it when it takes longer than a minute.
BrowserRun RunChromium(const std::string& chromium, std::vector<std::string> args,
                       const std::string& stdout_path) {
    // Both directories vanish when the function returns, so the log is read into the result before
    // each return.
    mx::test::TempDir profile;
    mx::test::TempDir logs;
    // The same window size in every run keeps the layout the same, and a scale factor of 1 makes
    // one CSS pixel one image pixel. The test relies on both when it uses boxes measured in one
    // run to pick pixels from the picture of another.
    std::vector<std::string> all = {chromium,
                                    "--headless",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--force-device-scale-factor=1",
                                    "--user-data-dir=" + profile.path(),
                                    "--window-size=1000,1100"};
    if (::geteuid() == 0) all.push_back("--no-sandbox");  // the sandbox refuses root
    all.insert(all.end(), args.begin(), args.end());
    const std::string err_path = logs / "stderr";
    const pid_t pid = ::fork();
    // The child leads a process group of its own, so that a kill sent to -pid also reaches the
    // helper processes the browser starts in that group.
    if (pid == 0) {
        ::setpgid(0, 0);
        if (!std::freopen(stdout_path.c_str(), "w", stdout) ||
            !std::freopen(err_path.c_str(), "w", stderr)) {
            ::_exit(126);
        }
        // The pointers refer to the strings in all, which must stay unchanged until execv.
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(chromium.c_str(), argv.data());
        ::_exit(127);
    }
    BrowserRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // waitpid with WNOHANG returns 0 while the browser still runs, so the loop looks every 50 ms
    // and can keep to the deadline.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.log = logs.Read("stderr");
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid, SIGKILL);  // helpers the browser may have left behind
    run.finished = true;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.log = logs.Read("stderr");
    return run;
}

// An 8-bit RGB or RGBA PNG as Chromium writes it, decoded to RGB pixels.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Pixels lie row by row from the top left, three bytes each. Nothing checks the range: x and y
    // must be inside the picture.
    std::array<int, 3> At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Reads four bytes, highest first, as PNG stores its numbers: 00 00 03 E8 is 1000. The casts to
// unsigned char keep bytes above 127 from being sign-extended into the higher ones.
std::uint32_t Big32(const std::string& s, std::size_t at) {
    return (std::uint32_t(static_cast<unsigned char>(s[at])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(s[at + 1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(s[at + 2])) << 8) |
           std::uint32_t(static_cast<unsigned char>(s[at + 3]));
}

// Walks the chunks for the size and the compressed data, inflates it, undoes the row filters and
// drops the alpha channel. It returns false for another kind of PNG or broken data; image may then
// already hold the size, so it is of use only after true.
bool DecodePng(const std::string& png, Image& image) {
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    std::string data;
    int channels = 0;
    // Each chunk is a four-byte length, a four-byte type, the data and a four-byte checksum. The
    // data starts 8 bytes in, and the next chunk 12 bytes plus the length further on.
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = Big32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size()) return false;
        if (type == "IHDR") {
            image.width = static_cast<int>(Big32(png, at + 8));
            image.height = static_cast<int>(Big32(png, at + 12));
            const int depth = png[at + 16], colour_type = png[at + 17], interlace = png[at + 20];
            if (depth != 8 || interlace != 0 || (colour_type != 2 && colour_type != 6)) {
                return false;
            }
            channels = colour_type == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream and can be inflated only when joined
            // in order.
            data += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // No header chunk was seen, so the size and the pixel layout are unknown.
    if (channels == 0) return false;
    const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
    // Every row has one filter byte before its pixels: a row of 1000 RGB pixels takes 3001 bytes.
    // The inflated data must fill this size exactly.
    std::vector<unsigned char> raw((stride + 1) * image.height);
    uLongf raw_size = raw.size();
    if (::uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(data.data()),
                     data.size()) != Z_OK ||
        raw_size != raw.size()) {
        return false;
    }
    // The row above the first one counts as all zeros, which is how previous starts.
    std::vector<unsigned char> pixels(stride * image.height), previous(stride, 0);
    for (int y = 0; y < image.height; ++y) {
        const unsigned char filter = raw[y * (stride + 1)];
        const unsigned char* in = &raw[y * (stride + 1) + 1];
        unsigned char* out = &pixels[y * stride];
        for (std::size_t i = 0; i < stride; ++i) {
            // The neighbours are bytes of the same channel: a to the left, b above, c above and to
            // the left. Left of the first pixel they count as 0. They are taken from decoded rows,
            // so rows and bytes must be worked through in order.
            const int a = i >= static_cast<std::size_t>(channels) ? out[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    // The sum is an int and cannot wrap before it is halved: 200 and 100 give 150.
                    predicted = (a + b) / 2;
                    break;
                case 4: {
                    // The Paeth filter picks the neighbour nearest to a + b - c, with ties going
                    // to a, then b. For a 10, b 20 and c 12, p is 18, the distances are 8, 2 and
                    // 6, and b is taken.
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
                    break;
                }
                default:
                    return false;
            }
            // Filter arithmetic is modulo 256: 250 plus a prediction of 10 is stored as 4.
            out[i] = static_cast<unsigned char>(in[i] + predicted);
        }
        std::copy(out, out + stride, previous.begin());
    }
    image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::size_t i = 0; i < pixels.size(); i += channels) {
        image.rgb.insert(image.rgb.end(), {pixels[i], pixels[i + 1], pixels[i + 2]});
    }
    return true;
}

using Rgb = std::array<int, 3>;

// Expects the colour as # and six hex digits: "#aa5500" gives 170, 85, 0. Expected colours come
// from the page's own table, so the test need not repeat them.
Rgb RgbOf(int pc_colour) {
    const std::string hex(CssColour(pc_colour));
    return {std::stoi(hex.substr(1, 2), nullptr, 16), std::stoi(hex.substr(3, 2), nullptr, 16),
            std::stoi(hex.substr(5, 2), nullptr, 16)};
}

// Edges in CSS pixels from the top left of the window, which are fractions when the layout does
// not fall on whole pixels.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

Box BoxOf(const std::string& dom, const std::string& name) {
    std::smatch m;
    const std::regex re(name + "=\"([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\"");
    // Without the attribute the box is all zeros, and the size checks in the test then fail.
    if (!std::regex_search(dom, m, re)) return {};
    return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

TEST(WebPageInABrowser, TheScreenShowsTheBackdropArtAndTheQuotesAndTheListReadsOnBlack) {
    const std::string chromium = FindChromium();
    if (chromium.empty())
        GTEST_SKIP() << "Chromium is not installed (Debian: apt-get install chromium)";

    test::WebWall wall(3);  // backdrop 3: light grey background
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(MURALIX_SOURCE_DIR) + "/screens")) {
        std::filesystem::copy_file(entry.path(), wall.dir / entry.path().filename().string());
    }
    wall.Quotes({test::Quote("An older line in light green", 10, "Old Timer"),
                 test::Quote("The newest line, in yellow", 14, "Jo Smith")});
    Options options;
    options.out_dir = wall.out;
    WriteSite(wall.dir.path(), options, FixedClock({2026, 2, 15, 10, 5, 0}));
    const std::string html = wall.Out("index.html");
    const auto cells = test::ScreenCells(html);
    // The cell lookups below index the rows without a check, so the count must be right first.
    ASSERT_EQ(cells.size(), 25u);

    // Where the browser lays the screen and the list's first text out: a copy of the page,
    // without its policy, with a script that records the boxes into the DOM.
    std::string probe = std::regex_replace(
        html, std::regex("<meta http-equiv=\"Content-Security-Policy\"[^>]*>"), "");
    // The script goes in just before the end of the body, when the elements it measures already
    // exist. Its numbers come back as attributes in the dumped DOM, where BoxOf finds them.
    probe.replace(
        probe.find("</body>"), 7,
        "<script>const box = (e) => { const r = e.getBoundingClientRect();"
        "return [r.left, r.top, r.right, r.bottom].join(' '); };"
        "document.body.setAttribute('data-screen', box(document.querySelector('.screen')));"
        "document.body.setAttribute('data-line', box(document.querySelector('.wall .q')));"
        "</script></body>");
    // The copy lies beside index.html, so relative references resolve alike in both.
    wall.dir.Write("out/probe.html", probe);
    const std::string dom_path = wall.dir / "dom.html";
    const BrowserRun dom =
        RunChromium(chromium, {"--dump-dom", "file://" + wall.out + "/probe.html"}, dom_path);
    // Only this first run may skip the test. Once the browser has started here, a failed
    // screenshot below counts as a failure.
    if (!dom.finished || dom.status != 0) {
        GTEST_SKIP() << "Chromium cannot start (status " << dom.status << "): " << dom.log;
    }
    const std::string dumped = wall.dir.Read("dom.html");
    const Box screen = BoxOf(dumped, "data-screen"), line = BoxOf(dumped, "data-line");
    // Lower bounds well above zero catch a box that was not found or has collapsed, before its
    // edges are used to pick pixels.
    ASSERT_GT(screen.right - screen.left, 400) << dumped.substr(0, 400);
    ASSERT_GT(screen.bottom - screen.top, 250);
    ASSERT_GT(line.right - line.left, 50);

    // The page itself, policy and all.
    const std::string png_path = wall.dir / "page.png";
    const BrowserRun shot =
        RunChromium(chromium, {"--screenshot=" + png_path, "file://" + wall.out + "/index.html"},
                    wall.dir / "shot.out");
    ASSERT_TRUE(shot.finished && shot.status == 0) << shot.log;
    Image image;
    ASSERT_TRUE(DecodePng(wall.dir.Read("page.png"), image));
    // The loops over the list's line read the image unchecked, so the line must not reach below
    // the picture.
    ASSERT_LE(line.bottom, image.height);

    // A point of a cell of the screen, its place within the cell from 0 to 1.
    const double cell_width = (screen.right - screen.left) / 80;
    const double cell_height = (screen.bottom - screen.top) / 25;
    // Rows and columns count from 1. With a left edge of 100 and cells 8 wide, column 40 at x 0.5
    // is pixel 100 + 39.5 * 8 = 416.
    auto pixel = [&](int row, int column, double x, double y) {
        return image.At(static_cast<int>(screen.left + (column - 1 + x) * cell_width),
                        static_cast<int>(screen.top + (row - 1 + y) * cell_height));
    };
    auto cell = [&](int row, int column) { return cells[row - 1][column - 1]; };

    // The backdrop's art: the upper half blocks of its first row, their colour above and
    // the background below; a blank of the wall's grey; the menu bar's blue.
    ASSERT_EQ(cell(1, 40).character, U'\u2580');
    // The samples at 0.2 and 0.85 keep clear of the edge in the middle of the cell, where the two
    // colours may blend.
    EXPECT_EQ(pixel(1, 40, 0.5, 0.2), RgbOf(cell(1, 40).foreground));
    EXPECT_EQ(pixel(1, 40, 0.5, 0.85), RgbOf(cell(1, 40).background));
    // If both colours were the same, the two checks above would pass without any art being drawn.
    EXPECT_NE(RgbOf(cell(1, 40).foreground), RgbOf(cell(1, 40).background));
    // A blank has no strokes, so the pixel in its middle is pure background.
    ASSERT_EQ(cell(12, 10).character, U' ');
    EXPECT_EQ(pixel(12, 10, 0.5, 0.5), RgbOf(7));
    ASSERT_EQ(cell(22, 2).character, U' ');
    EXPECT_EQ(pixel(22, 2, 0.5, 0.5), RgbOf(1));
    // The newest quote on row 2 from column 50 - 26 / 2: yellow strokes on the grey.
    const std::string newest = "The newest line, in yellow";
    ASSERT_EQ(cell(2, 37).character, U'T');
    int yellow = 0, grey = 0, total = 0;
    for (int column = 37; column < 37 + static_cast<int>(newest.size()); ++column) {
        // Nine heights by five places across give 45 points a cell, 1170 over the 26 columns. Only
        // exact colours count; the smoothed edges of the letters are neither yellow nor grey.
        for (double y = 0.1; y < 0.95; y += 0.1) {
            for (double x = 0.1; x < 0.95; x += 0.2) {
                const auto p = pixel(2, column, x, y);
                ++total;
                yellow += p == RgbOf(14);
                grey += p == RgbOf(7);
            }
        }
    }
    // The limits are loose because the share of strokes depends on the font: more than 23 of the
    // 1170 points yellow, more than 585 grey.
    EXPECT_GT(yellow, total / 50) << yellow << " of " << total;
    EXPECT_GT(grey, total / 2) << grey << " of " << total;
    // Its author beside it in light cyan.
    int cyan = 0;
    // The grid is finer here, as only a few cells are looked at and thin strokes could slip
    // between the points. One exact hit is enough.
    for (int column = 2; column < 6; ++column) {
        for (double y = 0.1; y < 0.95; y += 0.05) {
            for (double x = 0.1; x < 0.95; x += 0.1) cyan += pixel(2, column, x, y) == RgbOf(11);
        }
    }
    EXPECT_GT(cyan, 0);

    // The list below: the first line's text in its colour on the list's black.
    const Rgb black = RgbOf(0);
    // Here every pixel of the line's box is counted, not a sample.
    int text = 0, background = 0, other_line = 0, all = 0;
    for (int y = static_cast<int>(line.top); y < static_cast<int>(line.bottom); ++y) {
        for (int x = static_cast<int>(line.left); x < static_cast<int>(line.right); ++x) {
            const auto p = image.At(x, y);
            ++all;
            text += p == RgbOf(14);
            background += p == black;
            other_line += p == RgbOf(10);
        }
    }
    EXPECT_GT(text, all / 50) << "the text's own colour, " << text << " of " << all;
    EXPECT_GT(background, all / 2) << "the list's background, " << background << " of " << all;
    // Colour 10 belongs to the older quote, so a single such pixel would mean that the box holds
    // more than the newest line.
    EXPECT_EQ(other_line, 0);
    // A point 20 pixels left of the text, at half its height, shows that the black reaches beyond
    // the text itself.
    EXPECT_EQ(
        image.At(static_cast<int>(line.left) - 20, static_cast<int>(line.top + line.bottom) / 2),
        black);
}

}  // namespace
}  // namespace mx::web
