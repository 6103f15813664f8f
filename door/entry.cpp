/*
 * Takes a post from the caller, shows it in a chosen colour and saves it. EnterGraffiti collects
 * the text once, through TakeOneLine or TakeMultiLine, then loops over ChooseColour and
 * DrawPreview until the caller saves or leaves. The Post carries the typed lines through these
 * steps unchanged, with g moving the later rows down by one in multi-line mode. Nothing is logged,
 * filtered or stored before Save runs.
 */
#include "door/entry.hpp"

#include <optional>
#include <vector>

#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/filter.hpp"
#include "door/quotes.hpp"
#include "door/session.hpp"

namespace mx::door {

namespace {

constexpr int kFieldColumn = 9, kFieldWidth = 60;
constexpr int kFieldForeground = 15, kFieldBackground = 1;
// Compared with >= against the trimmed length: ten characters pass, nine do not, and padding with
// blanks does not help.
constexpr std::size_t kMinimumOneLiner = 10;

constexpr std::string_view kTooShort =
    "The Length of your Quote is to Short, Must be more than 10 characters";
constexpr std::string_view kContinueOrQuit = " -=< Enter to Continue or Q to Quit >=- ";
constexpr std::string_view kPreviewMenu = "(S)ave Quote,  (C)hange Colour,  (Q)uit";

struct Chip {
    char key;
    std::string_view text;
    int column;
    int colour;
};
constexpr Chip kChips[] = {
    {'1', " * 1 * ", 3, 8},   {'2', " * 2 * ", 12, 9},  {'3', " * 3 * ", 22, 10},
    {'4', " * 4 * ", 31, 11}, {'5', " * 5 * ", 40, 12}, {'6', " * 6 * ", 49, 13},
    {'7', " * 7 * ", 58, 14}, {'8', " * 8 * ", 67, 15},
};

// One post being written: its lines in order (line 1 first) and the row offset of the
// mode (0 one-line, 1 multi-line).
struct Post {
    std::vector<std::string> lines;
    bool multiline = false;
    // Added to the rows below the input: the colour heading is on row 7 for one line and on row 8
    // for several, whose fields reach row 6.
    int g = 0;
};

std::string TakeField(Session& session, int row) {
    auto& kit = session.kit();
    kit.MoveCursor(row, kFieldColumn);
    kit.ShowLocalCursor(true);
    // With an empty prompt the field starts right at the cursor, so it covers columns 9 to 68.
    std::string text = kit.InputField("", kFieldForeground, kFieldBackground, kFieldWidth);
    kit.ShowLocalCursor(false);
    return text;
}

// Too short: Enter tries again (true), Q gives up (false).
bool TryAgain(Session& session, int message_row) {
    const Cell cells[] = {
        {message_row, kCentred, 15, 0, kTooShort},
        {message_row + 2, kCentred, 10, 0, kContinueOrQuit},
    };
    session.Draw(cells);
    // Any result other than Enter counts as giving up.
    return session.WaitForKey("\rQ") == '\r';
}

std::optional<Post> TakeOneLine(Session& session) {
    for (;;) {
        session.kit().ClearScreen();
        session.Draw({3, kCentred, 10, 0, "Enter Your One Liner [60 characters Max]"});
        std::string text = TakeField(session, 5);
        // Only the length test uses the trimmed text; the post keeps the blanks as typed.
        if (mx::Trim(text).size() >= kMinimumOneLiner) return Post{{text}, false, 0};
        if (!TryAgain(session, 7)) return std::nullopt;
    }
}

std::optional<Post> TakeMultiLine(Session& session) {
    const std::string field(kFieldWidth, ' ');
    for (;;) {
        session.kit().ClearScreen();
        session.Draw({2, kCentred, 10, 0, "You May Enter Up to 3 Lines [60 characters Max]"});
        for (int row = 4; row <= 6; ++row) {
            session.Draw({row, kFieldColumn, kFieldForeground, kFieldBackground, field});
        }
        std::array<std::string, 3> lines;
        for (int i = 0; i < 3; ++i) lines[i] = TakeField(session, 4 + i);
        const int count = CountedLines(lines);
        // Lines after the last counted one are dropped, but a blank line before it stays: "abc",
        // "", "xyz" gives three lines.
        if (count > 0) return Post{{lines.begin(), lines.begin() + count}, true, 1};
        if (!TryAgain(session, 8)) return std::nullopt;
    }
}

// The chosen colour 8 to 15, or nothing when the caller pressed Enter.
std::optional<int> ChooseColour(Session& session, int g) {
    session.Draw({g + 7, kCentred, 10, 0, "Select Text Colour for Your Etchings"});
    std::string keys = "\r";
    for (const auto& chip : kChips) {
        session.Draw({g + 9, chip.column, chip.colour, kBackdrop, chip.text});
        keys += chip.key;
    }
    const char key = session.WaitForKey(keys);
    for (const auto& chip : kChips) {
        if (chip.key == key) return chip.colour;
    }
    // Enter is an accepted key that matches no chip, so it ends up here.
    return std::nullopt;
}

// Draws the post in its colour; returns the preview rows and the menu row.
std::vector<int> DrawPreview(Session& session, const Post& post, int colour) {
    std::vector<int> rows;
    if (!post.multiline) {
        const std::string text = Spaced(mx::Printable(mx::TrimRight(post.lines[0])));
        session.Draw({post.g + 12, kCentred, colour, kBackdrop, text});
        rows = {post.g + 12, post.g + 14};
    } else {
        for (std::size_t i = 1; i <= post.lines.size(); ++i) {
            const int row = post.g + 11 + static_cast<int>(i);
            session.Draw({row, kCentred, colour, kBackdrop,
                          mx::Printable(MultiLinePreview(post.lines[i - 1]))});
        }
        // All three text rows are listed even for a shorter post. With g = 1 they are 13, 14 and
        // 15, and the menu is on 17.
        rows = {post.g + 12, post.g + 13, post.g + 14, post.g + 16};
    }
    // The menu row must stay last in both lists, because back() places the menu.
    session.Draw({rows.back(), kCentred, 10, 0, kPreviewMenu});
    return rows;
}

void Save(Session& session, const Post& post, int colour) {
    // One filter serves the whole post, so the word list is read once and not per line.
    PostFilter filter(session);
    // Stored last line first, so the wall read backwards shows line 1 first.
    for (std::size_t i = post.lines.size(); i >= 1; --i) {
        const std::string& typed = post.lines[i - 1];
        // The log gets the line before masking; the filter then works on a copy.
        session.WriteLogLine("# " + mx::TrimRight(typed));
        std::string line = typed;
        filter.FilterLine(line);
        const char continuation = i == 1 ? 'N' : 'Y';
        AppendQuote(session.Path(mx::kQuoteDatabaseName), session.Path(mx::kExportName),
                    MakeQuote(line, colour, session.caller, session.settings.bbs_name,
                              session.user.twit_flag, session.clock().Date(), continuation));
    }
}

}  // namespace

int CountedLines(const std::array<std::string, 3>& lines) {
    if (mx::Trim(lines[2]).size() > 1) return 3;
    if (mx::Trim(lines[1]).size() > 1) return 2;
    if (mx::Trim(lines[0]).size() >= kMinimumOneLiner) return 1;
    return 0;
}

std::string MultiLinePreview(const std::string& line) {
    std::string text(62, ' ');
    const std::size_t half = line.size() / 2;  // the line starts at position 31 - half, from 1
    // Counted from 0: ten characters give half 5 and start 25, filling 25 to 34. A full 60 start
    // at 0, and longer text is cut at 62.
    const std::size_t start = half < 30 ? 30 - half : 0;
    for (std::size_t k = 0; k < line.size() && start + k < text.size(); ++k) {
        text[start + k] = line[k];
    }
    return text;
}

void EnterGraffiti(Session& session) {
    const auto post = session.settings.multiline ? TakeMultiLine(session) : TakeOneLine(session);
    if (!post) return;
    const std::string erase(75, ' ');
    for (;;) {
        const auto colour = ChooseColour(session, post->g);
        if (!colour) return;
        const auto rows = DrawPreview(session, *post, *colour);
        const char key = session.WaitForKey("SCQ");
        if (key == 'Q') return;
        if (key == 'S') {
            Save(session, *post, *colour);
            return;
        }
        // Reached for another colour: the old preview and menu are blanked before the choice is
        // offered again with the same text.
        for (int row : rows) session.Draw({row, 1, 0, 0, erase});
    }
}

}  // namespace mx::door
