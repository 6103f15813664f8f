#include "setup/config_editor.hpp"

#include <array>
#include <cstdio>
#include <cstring>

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

// Asks for the item's new value and stores it in the draft; an empty entry keeps the
// setting. Entries the other programs could not use are refused and asked again.
void ChangeValue(Console& console, const Item& item, ConfigDraft& draft) {
    for (;;) {
        std::string entry = AskValue(console, item);
        if (entry.empty()) return;
        switch (item.kind) {
            case Kind::kText:
                if (item.letter == 'A' && !ParseAddress(entry).well_formed) {
                    ShowHint(console, "Type the address as zone:net/node, e.g. 2:250/160.");
                    continue;
                }
                draft.record.*item.text = entry;
                return;
            case Kind::kPath:
                // Stored as typed: directory names on this system are case-sensitive.
                draft.record.*item.text = entry;
                return;
            case Kind::kDays:
                if (!NumberFits16(entry)) {
                    ShowHint(console, "Type a number of days no higher than 32767.");
                    continue;
                }
                draft.lockout_days = entry;
                return;
            case Kind::kBackdrop:
                if (entry.size() == 1 && entry[0] >= '1' && entry[0] <= '5') {
                    draft.record.backdrop_number = static_cast<std::int16_t>(entry[0] - '0');
                }
                return;
            case Kind::kFlag:
                return;
        }
    }
}

// Writes both files; a failure names the configuration file that could not be
// written (MURALIX.CFG is written first, so it may already hold the new record).
void Save(ToolContext& tools, const ConfigDraft& draft) {
    SavedConfig saved = FinishDraft(draft);
    try {
        WriteConfigFiles(saved.record, tools.wall_directory);
    } catch (const FileError& failure) {
        std::string ibbs_file = FilePath(saved.record.ibbs_path, kIbbsConfigName);
        std::string wall_file = FilePath(tools.wall_directory, kWallConfigName);
        bool ibbs = failure.path().compare(0, ibbs_file.size(), ibbs_file) == 0;
        // The report goes under the settings, on rows the prompt no longer uses.
        tools.console.MoveCursor(kPromptRow - 1, 1);
        throw FileError("write", ibbs ? ibbs_file : wall_file, failure.error_number());
    }
    if (!saved.well_formed) {
        // Only a hand-made file gets here: typed addresses are checked at entry.
        Console& console = tools.console;
        console.MoveCursor(kPromptRow, 1);
        console.SetColour(12);
        console.PrintLine("Saved, but Your Network Address is not zone:net/node; stored as " +
                          BareNumber(saved.record.own_zone) + ":" +
                          BareNumber(saved.record.own_net) + "/" +
                          BareNumber(saved.record.own_node) + ".");
        ReturnPause(console);
    }
}

}  // namespace

ConfigDraft LoadDraft(const std::string& wall_directory) {
    ConfigDraft draft;
    std::optional<ConfigRecord> loaded = ReadConfig(FilePath(wall_directory, kWallConfigName));
    draft.record = loaded ? *loaded : ConfigRecord::Defaults();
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
        } else {
            ChangeValue(console, *item, draft);
        }
        DrawScreen(console, draft);
    }
}

}  // namespace mx::setup
