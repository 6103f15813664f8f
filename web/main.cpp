// mx-web: writes the wall of the board as static web pages, run in the wall directory
// from cron or a timed event.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <span>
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
    "Writes the wall as static pages into OUTDIR, made when missing (its parent must\n"
    "exist): index.html with the door's first wall page, the newest lines and the top\n"
    "twits, page-2.html and on with older lines, wall.json with every field of those\n"
    "lines, the feed wall.atom of the newest 50 posts, and style.css. Nothing in the wall\n"
    "directory is written.\n"
    "  --lines N  lines on each page, whole posts kept together (default 200)\n"
    "  --all      every line on index.html\n"
    "  --pages N  at most N pages (default: as many as the wall fills)\n"
    "Each file is replaced only once all are written; a failed run leaves the old pages.\n"
    "Exit status: 0 when the pages are written, 1 when the run failed (the reason on\n"
    "stderr; the old pages stay), 2 for a command line it does not understand (the reason\n"
    "on stderr; nothing is read or written).\n";

constexpr mx::OptionSpec kOptions[] = {{"--lines", true}, {"--pages", true}, {"--all"}};

// A count given on the command line: digits only, at least 1.
std::size_t Count(std::string_view option, std::string_view text) {
    // Stays 0 for every text that is refused, so the one test below catches letters, an empty text
    // (for which all_of is true), "0" and anything over nine digits. The largest count, 999999999,
    // fits even a 32-bit size_t.
    std::size_t n = 0;
    if (text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        for (char c : text) n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (n == 0) {
        throw mx::CommandLineError(std::string(option) + " needs a whole number from 1, not \"" +
                                   std::string(text) + "\"");
    }
    return n;
}

// Turns the parsed command line into the settings of a run, or throws CommandLineError. When an
// option is repeated the last value holds.
mx::web::Options OptionsFrom(const mx::CommandLine& line) {
    mx::web::Options options;
    bool lines_given = false;
    for (const auto& option : line.options) {
        if (option.name == "--all") options.all = true;
        if (option.name == "--lines") {
            options.lines_per_page = Count(option.name, option.value);
            lines_given = true;
        }
        if (option.name == "--pages") options.max_pages = Count(option.name, option.value);
    }
    if (line.operands.empty()) throw mx::CommandLineError("the output directory is missing");
    if (line.operands.size() > 1) throw mx::CommandLineError("one output directory only");
    // Checked after the loop so that the order of the two options does not matter. The default of
    // 200 lines cannot tell whether --lines was given, hence the flag.
    if (options.all && lines_given) {
        throw mx::CommandLineError("--lines and --all exclude each other");
    }
    options.out_dir = line.operands.front();
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    mx::web::Options options;
    try {
        const mx::CommandLine line = mx::ParseCommandLine(
            std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), kOptions);
        // Answered before OptionsFrom runs, so "mx-web --help" works without an output directory
        // instead of being refused for the missing one.
        for (const auto& option : line.options) {
            if (auto status = mx::AnswerStandardOption(option.name, "mx-web", kUsage)) {
                return *status;
            }
        }
        options = OptionsFrom(line);
    } catch (const mx::CommandLineError& refused) {
        // The command line is settled here, before the wall or the output directory is touched, so
        // a refused one has no effect on either.
        return mx::RefuseCommandLine("mx-web", refused.what());
    }

    // Must come before any file is opened: a new file gets the lowest free descriptor, and with
    // stdout closed that could be number 1, where the summary line would then be written into it.
    mx::HoldStandardDescriptors();  // cron may start it with stdout closed
    mx::Console console(STDOUT_FILENO, -1, mx::Console::DetectOptions(STDOUT_FILENO));
    mx::SystemClock clock;
    // What the body throws is left to RunAndReport, whose result is the exit status. The summary
    // is printed only after WriteSite has returned, so a failed run does not claim any pages.
    return mx::RunAndReport(console, "mx-web", [&] {
        const mx::web::Summary summary = mx::web::WriteSite(".", options, clock);
        // With 412 of 1500 lines shown on three pages in "out" this reads "mx-web: 412 of 1500
        // lines on 3 pages in out".
        const std::string line =
            "mx-web: " + std::to_string(summary.lines) + " of " +
            std::to_string(summary.wall_lines) + " lines on " + std::to_string(summary.pages) +
            (summary.pages == 1 ? " page" : " pages") + " in " + options.out_dir;
        console.SetColour(10);
        console.PrintLine(line);
    });
}
