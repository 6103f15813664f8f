#include "setup/config_editor.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/address.hpp"
#include "common/config.hpp"
#include "common/errors.hpp"
#include "common/files.hpp"
#include "common/text.hpp"
#include "setup/keyboard.hpp"
#include "setup/menu.hpp"

namespace mx::setup {

namespace {

constexpr int kPromptRow = 22;
constexpr int kHintRow = 23;
constexpr int kLetterColour = 14;
constexpr int kLabelColour = 10;
constexpr int kValueColour = 15;

enum class Kind { kText, kPath, kFlag, kDays, kBackdrop };

struct Item {
    char letter;
    std::string_view label;
    Kind kind;
    std::string ConfigRecord::*text = nullptr;     // kText, kPath
    std::uint8_t ConfigRecord::*flag = nullptr;    // kFlag
    std::string_view on_text = {}, off_text = {};  // kFlag
    std::string_view prompt = {};
    int input_column = 0;
};

// Rows 3 to 18, in screen order.
const std::array<Item, 16> kItems{{
    {.letter = 'A',
     .label = " Your Network Address: ",
     .kind = Kind::kText,
     .text = &ConfigRecord::own_address,
     .prompt = "Your Network Address : ",
     .input_column = 25},
    {.letter = 'B',
     .label = " Route To Address: ",
     .kind = Kind::kText,
     .text = &ConfigRecord::route_address,
     .prompt = "Route to Address : ",
     .input_column = 20},
    {.letter = 'C',
     .label = " Muralix Path: ",
     .kind = Kind::kPath,
     .text = &ConfigRecord::wall_path,
     .prompt = "Full Path to MURALIX [NO \\]:",
     .input_column = 29},
    {.letter = 'D',
     .label = " IBBS Path: ",
     .kind = Kind::kPath,
     .text = &ConfigRecord::ibbs_path,
     .prompt = "Full Path to MXL-IBBS [NO \\]:",
     .input_column = 30},
    {.letter = 'E',
     .label = " Data Path: ",
     .kind = Kind::kPath,
     .text = &ConfigRecord::data_path,
     .prompt = "Full Path to IBBS Data Dir [NO \\]:",
     .input_column = 36},
    {.letter = 'F',
     .label = " *.MSG Path: ",
     .kind = Kind::kPath,
     .text = &ConfigRecord::netmail_path,
     .prompt = "Full Path to *.MSG Dir [NO \\]:",
     .input_column = 32},
    {.letter = 'G',
     .label = " File Path: ",
     .kind = Kind::kPath,
     .text = &ConfigRecord::inbound_path,
     .prompt = "Path to Inbound Files Dir [NO \\]:",
     .input_column = 35},
    {.letter = 'H',
     .label = " Logs Path: ",
     .kind = Kind::kPath,
     .text = &ConfigRecord::logs_path,
     .prompt = "Path to MURALIX Log Files Dir [NO \\]:",
     .input_column = 38},
    {.letter = 'I',
     .label = " Attach Flag [Toggle]: ",
     .kind = Kind::kFlag,
     .flag = &ConfigRecord::attach_flag,
     .on_text = "CRASH",
     .off_text = "HOLD"},
    {.letter = 'J',
     .label = " Co Ordinator [Toggle]: ",
     .kind = Kind::kFlag,
     .flag = &ConfigRecord::coordinator_flag,
     .on_text = "YES",
     .off_text = "NO"},
    {.letter = 'K',
     .label = " Sysop Name: ",
     .kind = Kind::kText,
     .text = &ConfigRecord::sysop_name,
     .prompt = "Full Sysop Name : ",
     .input_column = 19},
    {.letter = 'L',
     .label = " BBS Name: ",
     .kind = Kind::kText,
     .text = &ConfigRecord::bbs_name,
     .prompt = "Full BBS Name : ",
     .input_column = 17},
    {.letter = 'M',
     .label = " Auto TWIT Bad Posters [Toggle]: ",
     .kind = Kind::kFlag,
     .flag = &ConfigRecord::auto_twit_flag,
     .on_text = "YES",
     .off_text = "NO"},
    {.letter = 'N',
     .label = " Lockout TWITed users for : ",
     .kind = Kind::kDays,
     .prompt = "Days to Lockout User : ",
     .input_column = 24},
    {.letter = 'O',
     .label = " BackDrop Screen : ",
     .kind = Kind::kBackdrop,
     .prompt = "BackDrop Screen Number to Use [1 - 5]:",
     .input_column = 40},
    {.letter = 'P',
     .label = " MultiLine Grafitti [Toggle]: ",
     .kind = Kind::kFlag,
     .flag = &ConfigRecord::multiline_flag,
     .on_text = "YES",
     .off_text = "NO"},
}};
constexpr int kFirstItemRow = 3;

const Item* FindItem(char letter) {
    for (const Item& item : kItems) {
        if (item.letter == letter) return &item;
    }
    return nullptr;
}

// A number in decimal without a leading blank: whole numbers plainly, fractions with
// up to the seven digits a PC single holds.
std::string DecimalText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value + 0.0);  // + 0.0: no "-0"
    return text;
}

void DrawScreen(Console& console, const ConfigDraft& draft) {
    const ConfigRecord& r = draft.record;
    console.ClearScreen();
    console.SetColour(7);
    console.PrintLine("MURALIX IBBS Configuration.");
    console.PrintLine();
    int row = kFirstItemRow;
    for (const Item& item : kItems) {
        DrawLetteredLine(console, row++, item.letter, kLetterColour, item.label, kLabelColour);
        console.SetColour(kValueColour);
        switch (item.kind) {
            case Kind::kText:
            case Kind::kPath:
                if (item.letter == 'B' && FlagIsOn(r.coordinator_flag)) {
                    // The co-ordinator routes by the node list, not by one address.
                    console.SetColour(13);
                    console.Print("USING NODELIST");
                } else {
                    console.Print(TrimRight(r.*item.text));
                }
                break;
            case Kind::kFlag:
                console.Print(FlagIsOn(r.*item.flag) ? item.on_text : item.off_text);
                break;
            case Kind::kDays:
                console.Print(DecimalText(ReadDecimal(draft.lockout_days)));
                console.SetColour(kLabelColour);
                console.Print(" days");
                break;
            case Kind::kBackdrop:
                console.Print(BareNumber(r.backdrop_number) + ".SCN");
                break;
        }
    }
    DrawLetteredLine(console, row++, 'Q', 11, " Exit & Save", kLabelColour);
    DrawLetteredLine(console, row, 'X', 15, " Exit NO Save", kLabelColour);
}

void ClearRow(Console& console, int row, int width) {
    console.MoveCursor(row, 1);
    console.Print(std::string(static_cast<std::size_t>(width), ' '));
}

// Why an entry was refused, under the prompt that asks for it again.
void ShowHint(Console& console, std::string_view hint) {
    ClearRow(console, kHintRow, 60);
    console.MoveCursor(kHintRow, 1);
    console.SetColour(12);
    console.Print(hint);
}

// Reads one line after draw_prompt has drawn its prompt. Values cannot hold commas:
// such an entry is refused whole and the same input asked for again.
template <typename DrawPrompt>
std::string AskLine(Console& console, int column, DrawPrompt draw_prompt) {
    for (;;) {
        draw_prompt();
        std::string entry = ReadLine(console, kPromptRow, column);
        if (entry.find(',') == std::string::npos) return entry;
        ShowHint(console, "Commas cannot be stored: type it again without them.");
    }
}

std::string AskOption(Console& console) {
    return AskLine(console, 8, [&] {
        console.SetColour(14);
        ClearRow(console, kPromptRow, 60);
        console.MoveCursor(kPromptRow, 1);
        console.Print("Option:");
        console.SetColour(15);
    });
}

std::string AskValue(Console& console, const Item& item) {
    return AskLine(console, item.input_column, [&] {
        console.SetColour(10);
        ClearRow(console, kPromptRow, 70);
        console.MoveCursor(kPromptRow, 1);
        console.Print(item.prompt);
        console.SetColour(11);
    });
}

constexpr std::string_view kAddressHint = "Type the address as zone:net/node, e.g. 2:250/160.";

// Days as the sysop types them: digits, perhaps with a fraction ("7.5"), nothing else.
bool IsDayCount(std::string_view entry) {
    const std::size_t point = entry.find('.');
    const std::string_view whole = entry.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : entry.substr(point + 1);
    auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return whole.size() + fraction.size() > 0 && digits(whole) && digits(fraction);
}

// A directory the programs will open, named relative to the wall directory when it is
// not absolute.
bool NamesDirectory(const std::string& wall_directory, const std::string& entry) {
    std::error_code error;
    const std::filesystem::path path(entry);
    return std::filesystem::is_directory(
        path.is_absolute() ? path : std::filesystem::path(wall_directory) / path, error);
}

// Asks for the item's new value and stores it in the draft; an empty entry keeps the
// setting. Entries the other programs could not use are refused and asked again. What
// comes back is a note for row 23 once the screen is drawn again (or nothing).
std::string ChangeValue(ToolContext& tools, const Item& item, ConfigDraft& draft) {
    Console& console = tools.console;
    for (;;) {
        std::string entry = AskValue(console, item);
        if (entry.empty()) return {};
        switch (item.kind) {
            case Kind::kText:
                // Both addresses become netmail header numbers: zone:net/node or nothing.
                if ((item.letter == 'A' || item.letter == 'B') &&
                    !ParseAddress(entry).well_formed) {
                    ShowHint(console, kAddressHint);
                    continue;
                }
                draft.record.*item.text = entry;
                return {};
            case Kind::kPath:
                // Stored as typed: directory names on this system are case-sensitive.
                draft.record.*item.text = entry;
                if (NamesDirectory(tools.wall_directory, entry)) return {};
                return "No directory " + entry + " yet: make it before the programs run.";
            case Kind::kDays:
                if (!IsDayCount(entry) || !NumberFits16(entry)) {
                    ShowHint(console, "Type the days as a number from 0 to 32767.");
                    continue;
                }
                draft.lockout_days = entry;
                return {};
            case Kind::kBackdrop:
                if (entry.size() != 1 || entry[0] < '1' || entry[0] > '5') {
                    ShowHint(console, "Type a backdrop number from 1 to 5.");
                    continue;
                }
                draft.record.backdrop_number = static_cast<std::int16_t>(entry[0] - '0');
                return {};
            case Kind::kFlag:
                return {};
        }
    }
}

// Writes both files; a failure names the configuration file that could not be
// written (MURALIX.CFG is written first, so it may already hold the new record). A
// save that worked says where both files went before the menu comes back.
void Save(ToolContext& tools, const ConfigDraft& draft) {
    SavedConfig saved = FinishDraft(draft);
    const std::string wall_file =
        FilePath(AbsoluteDirectory(tools.wall_directory), kWallConfigName);
    const std::string ibbs_file = FilePath(saved.record.ibbs_path, kIbbsConfigName);
    try {
        WriteConfigFiles(saved.record, tools.wall_directory);
    } catch (const FileError& failure) {
        bool ibbs = failure.path().compare(0, ibbs_file.size(), ibbs_file) == 0;
        // The report goes under the settings, on rows the prompt no longer uses.
        tools.console.MoveCursor(kPromptRow - 1, 1);
        throw FileError("write", ibbs ? ibbs_file : FilePath(tools.wall_directory, kWallConfigName),
                        failure.error_number());
    }
    Console& console = tools.console;
    console.MoveCursor(kPromptRow - 1, 1);
    if (!saved.well_formed) {
        // Only a hand-made file gets here: typed addresses are checked at entry.
        console.SetColour(12);
        console.PrintLine("Your Network Address is not zone:net/node; stored as " +
                          BareNumber(saved.record.own_zone) + ":" +
                          BareNumber(saved.record.own_net) + "/" +
                          BareNumber(saved.record.own_node) + ".");
    }
    console.SetColour(10);
    console.PrintLine("Saved " + wall_file + " and " + ibbs_file + ".");
    ReturnPause(console);
}

// The defaults of a first run: the wall's whole layout under the directory the
// utility runs in, by absolute paths. The letters of the paths too long for their
// field, which are offered empty.
std::string FirstRunDefaults(const std::string& wall_directory, ConfigRecord& record) {
    const std::string wall = AbsoluteDirectory(wall_directory);
    const std::pair<std::string ConfigRecord::*, std::string_view> layout[] = {
        {&ConfigRecord::wall_path, ""},           {&ConfigRecord::ibbs_path, "ibbs"},
        {&ConfigRecord::data_path, "data"},       {&ConfigRecord::netmail_path, "netmail"},
        {&ConfigRecord::inbound_path, "inbound"}, {&ConfigRecord::logs_path, "logs"},
    };
    std::string too_long;
    for (const auto& [field, name] : layout) {
        std::string path = name.empty() ? wall : FilePath(wall, name);
        if (path.size() > ConfigRecord::kPathWidth) {
            for (const Item& item : kItems)
                if (item.text == field) too_long += item.letter;
            path.clear();
        }
        record.*field = path;
    }
    return too_long;
}

}  // namespace

std::string AbsoluteDirectory(const std::string& directory) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(directory, error);
    if (error) return directory;
    path = path.lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

ConfigDraft LoadDraft(const std::string& wall_directory) {
    ConfigDraft draft;
    std::optional<ConfigRecord> loaded = ReadConfig(FilePath(wall_directory, kWallConfigName));
    if (loaded) {
        draft.record = *loaded;
    } else {
        draft.record = ConfigRecord::Defaults();
        draft.cut_defaults = FirstRunDefaults(wall_directory, draft.record);
    }
    draft.lockout_days = BareNumber(draft.record.lockout_days);
    return draft;
}

SavedConfig FinishDraft(const ConfigDraft& draft) {
    ConfigRecord working = draft.record;
    working.lockout_days = ReadNumber(draft.lockout_days);
    // Through the bytes and back: the own numbers come from the address as stored.
    SavedConfig saved{ConfigRecord::Decode(working.Encode())};
    saved.well_formed = DeriveOwnNumbers(saved.record);
    return saved;
}

void RunConfigEditor(ToolContext& tools) {
    Console& console = tools.console;
    ConfigDraft draft = LoadDraft(tools.wall_directory);
    DrawScreen(console, draft);
    if (!draft.cut_defaults.empty()) {
        ShowHint(console, "The default path of " + draft.cut_defaults +
                              " is over 60 characters: type a shorter one.");
    }
    for (;;) {
        std::string entry = AskOption(console);
        console.SetColour(15);
        ClearRow(console, kPromptRow, 60);
        ClearRow(console, kHintRow, 60);
        if (entry.size() != 1) continue;
        char letter = static_cast<char>(UpperLetter(static_cast<unsigned char>(entry[0])));
        if (letter == 'Q') {
            Save(tools, draft);
            return;
        }
        if (letter == 'X') return;
        const Item* item = FindItem(letter);
        if (item == nullptr) continue;
        if (item->kind == Kind::kFlag) {
            std::uint8_t& flag = draft.record.*item->flag;
            if (flag != ConfigRecord::kOn && flag != ConfigRecord::kOff) continue;
            flag = flag == ConfigRecord::kOn ? ConfigRecord::kOff : ConfigRecord::kOn;
            DrawScreen(console, draft);
        } else {
            std::string note = ChangeValue(tools, *item, draft);
            DrawScreen(console, draft);
            if (!note.empty()) ShowHint(console, note);
        }
    }
}

}  // namespace mx::setup
