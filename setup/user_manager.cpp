#include "setup/user_manager.hpp"

#include <functional>
#include <string>

#include "common/pack.hpp"
#include "common/text.hpp"
#include "common/user_file.hpp"
#include "common/wall_files.hpp"
#include "setup/record_browser.hpp"

namespace mx::setup {

namespace {

// Record `number` of the file now at the path (the lock follows a replaced file).
UserRecord ReadUser(RecordFile& users, std::size_t number) {
    RecordLock lock(users);
    return UserRecord::Decode(users.Read(number));
}

// "N" and "Y" swap; any other flag stays as it is.
char Switched(char flag) {
    if (flag == 'N') return 'Y';
    if (flag == 'Y') return 'N';
    return flag;
}

void DrawUser(Console& console, const UserRecord& user, std::string_view notice) {
    const std::string name = TrimRight(user.name);
    const std::string first = TrimRight(user.first_date);
    const std::string last = TrimRight(user.last_date);
    const std::string flag = TrimRight(std::string(1, user.twit_flag));
    const std::string twits = BareNumber(user.twit_count);
    const ScreenText screen[] = {
        {2, 2, 11, "-=< MURALIX User Manager >=-"},
        {4, 2, 10, "User :"},
        {4, 9, 15, name},
        {6, 2, 10, "First:"},
        {6, 9, 15, first},
        {7, 2, 10, "Last :"},
        {7, 9, 15, last},
        {8, 2, 10, "Twit :"},
        {8, 9, 15, flag},
        {9, 2, 10, "Total Twits :"},
        {9, 16, 15, twits},
        {11, 2, 14, "[D]elete User,    [T]wit User"},
        {12, 2, 14, "[=Back,  ]=Next,  [Q]uit"},
    };
    console.ClearScreen();
    console.Draw(screen);
    if (notice.empty()) return;
    const ScreenText line{14, 2, 12, notice};
    console.Draw({&line, 1});
}

}  // namespace

void RunUserManager(ToolContext& tools) {
    Console& console = tools.console;
    console.ClearScreen();
    const std::string path = FilePath(tools.wall_directory, kUserDatabaseName);
    RecordFile users(path, UserRecord::kSize);
    const std::size_t count = CountOrDelete(users);
    if (count == 0) return;

    UserRecord shown;
    bool marked = false;
    BrowseActions actions;
    actions.load = [&](std::size_t number) { shown = ReadUser(users, number); };
    actions.draw = [&](std::string_view notice) { DrawUser(console, shown, notice); };
    actions.act = [&](int choice, std::size_t& current) -> std::string {
        std::function<void(UserRecord&)> change;
        if (choice == 'T') {
            const char before = shown.twit_flag;
            change = [before](UserRecord& user) {
                if (Switched(before) != before) user.twit_flag = Switched(before);
            };
        } else {
            change = [](UserRecord& user) { user.name = kDeletedMark; };
        }
        // Written into the file now at the path, so a pack by another program that
        // moved the user meanwhile does not send the change to someone else, and
        // what a door wrote meanwhile (its last visit) is kept.
        UserRecord written;
        const std::size_t at = UpdateUser(
            path, shown.name,
            [&](UserRecord& user) {
                change(user);
                written = user;
            },
            current);
        if (at == 0) {
            return "This user is no longer in " + std::string(kUserDatabaseName) +
                   ": nothing was written";
        }
        current = at;
        shown = written;
        if (choice == 'D') marked = true;
        return {};
    };
    BrowseRecords(console, count, "DT", actions);

    users.Close();
    if (!marked) return;
    ShowPack(console, "User Database", "Finished Packing Data Files",
             [&] { mx::PackUsers(path, FilePath(tools.wall_directory, kUserPackName)); });
    ReturnPause(console);
}

}  // namespace mx::setup
