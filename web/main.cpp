// mx-web: writes the wall of the board as static web pages, run in the wall directory
// from cron or a timed event.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/descriptors.hpp"
#include "common/program.hpp"
#include "web/site.hpp"

namespace {

constexpr std::string_view kUsage =
    "Usage: mx-web [--lines N | --all] [--pages N] OUTDIR\n"
    "       mx-web --help | --version\n"
    "Run in the wall directory (the one holding MURALIX.CFG), from cron or a timed event.\n"
    "Writes the wall as static pages into OUTDIR, which must exist: index.html with the\n"
    "newest lines and the top twits, page-2.html and on with older lines, wall.json with\n"
    "every field of those lines, and style.css. Nothing in the wall directory is written.\n"
    "  --lines N  lines on each page, whole posts kept together (default 200)\n"
    "  --all      every line on index.html\n"
    "  --pages N  at most N pages (default: as many as the wall fills)\n"
    "Each file is replaced only once all are written; a failed run leaves the old pages.\n"
    "Exit status: 0 when the pages are written, 1 when the run failed, 2 for a bad\n"
    "command line.\n";

// A count given on the command line: digits only, at least 1.
std::optional<std::size_t> Count(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::size_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (n == 0) return std::nullopt;
    return n;
}

int Usage(const std::string& problem) {
    std::fprintf(stderr, "mx-web: %s\n%s", problem.c_str(), kUsage.data());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    mx::web::Options options;
    bool lines_given = false, out_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (auto status = mx::AnswerStandardOption(arg, "mx-web", kUsage)) return *status;
        if (arg == "--all") {
            options.all = true;
            continue;
        }
        if (arg == "--lines" || arg == "--pages" || arg.starts_with("--lines=") ||
            arg.starts_with("--pages=")) {
            const bool lines = arg.starts_with("--lines");
            std::string_view value;
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return Usage(std::string(arg) + " needs a number");
            }
            const auto n = Count(value);
            if (!n) {
                return Usage(std::string(lines ? "--lines" : "--pages") +
                             " needs a whole number from 1, not \"" + std::string(value) + "\"");
            }
            (lines ? options.lines_per_page : options.max_pages) = *n;
            lines_given = lines_given || lines;
            continue;
        }
        if (arg.starts_with("-") && arg != "-") return Usage("unknown option " + std::string(arg));
        if (out_given) return Usage("one output directory only");
        options.out_dir = std::string(arg);
        out_given = true;
    }
    if (!out_given) return Usage("the output directory is missing");
    if (options.all && lines_given) return Usage("--lines and --all exclude each other");

    mx::HoldStandardDescriptors();  // cron may start it with stdout closed
    mx::Console console(STDOUT_FILENO, -1, mx::Console::DetectOptions(STDOUT_FILENO));
    mx::SystemClock clock;
    return mx::RunAndReport(console, "mx-web", [&] {
        const mx::web::Summary summary = mx::web::WriteSite(".", options, clock);
        const std::string line =
            "mx-web: " + std::to_string(summary.lines) + " of " +
            std::to_string(summary.wall_lines) + " lines on " + std::to_string(summary.pages) +
            (summary.pages == 1 ? " page" : " pages") + " in " + options.out_dir;
        console.SetColour(10);
        console.PrintLine(line);
    });
}
