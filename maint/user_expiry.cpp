#include "maint/user_expiry.hpp"

#include <optional>

#include "common/pack.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "maint/quote_expiry.hpp"

namespace mx::maint {

namespace {

// A twit count never wraps round to negative and drops out of the top twits.
std::int16_t OneMoreTwit(std::int16_t count) {
    return count < INT16_MAX ? static_cast<std::int16_t>(count + 1) : count;
}

// A twitted user: a new countdown entry, one day less, or access back at zero.
void CountDown(RunState& run, CountdownFile& countdown, RecordFile& users, std::size_t number,
               UserRecord& user) {
    const std::string name = TrimRight(user.name);
    if (std::size_t position = countdown.Find(name)) {
        TwitCountdownRecord entry = countdown.Read(position);
        int left = entry.days_left - 1;
        if (left >= 1) {
            entry.days_left = static_cast<std::int16_t>(left);
            countdown.Write(position, entry);
            run.log.Write("* " + TrimRight(entry.name) + " Locked out for" + NumberText(left) +
                          " Days");
        } else {
            entry.days_left = 0;
            user.twit_flag = 'N';
            users.Write(number, user.Encode());
            countdown.Write(position, entry);
            run.lockout_ended = true;
            run.log.Write("* " + TrimRight(entry.name) + " Access restored");
        }
        return;
    }
    const std::int16_t days = run.config.lockout_days;
    countdown.Append(TwitCountdownRecord{name, days});
    user.twit_count = OneMoreTwit(user.twit_count);
    ++run.totals.new_twitted_users;
    users.Write(number, user.Encode());
    ++run.totals.twitted_users_updated;
    run.log.Write("* " + name + " Locked out for" + NumberText(days) + " Days");
}

void ScanUsers(RunState& run, const std::string& path) {
    RecordFile users(path, UserRecord::kSize);
    std::size_t count = CountOrDelete(users);
    if (count == 0) return;
    std::optional<CountdownFile> countdown;  // opened by the first twitted user
    RecordReader reader(users, count);
    std::string_view bytes;
    while (reader.Next(bytes)) {
        UserRecord user = UserRecord::Decode(bytes);
        if (user.twit_flag != 'N') {
            if (!countdown) countdown.emplace(run.DataFile(kCountdownName));
            CountDown(run, *countdown, users, reader.number(), user);
        } else if (AnniversaryReached(run.today, user.last_date)) {
            user.name = kDeletedMark;
            users.Write(reader.number(), user.Encode());
            run.user_marked = true;
            ++run.totals.users_deleted;
        }
    }
    if (countdown) countdown->Close();
    users.Close();
}

void PackUsers(RunState& run, const std::string& path) {
    run.console.ClearScreen();
    run.console.SetColour(15);
    run.console.PrintLine("# Packing User Database...Please Wait");
    run.log.Write("# Users Database Packed," + NumberText(run.totals.users_deleted) +
                  " Users Deleted");
    run.console.PrintLine();
    run.ShowNow();
    PackResult packed = PackDatabase(path, run.DataFile(kUserPackName), UserRecord::kSize,
                                     {UserRecord::kNameOffset, UserRecord::kNameWidth});
    if (packed.replaced) run.log.Write("# Users Database Packed Successfully");
}

}  // namespace

CountdownFile::CountdownFile(std::string path)
    : file_(std::move(path), TwitCountdownRecord::kSize), count_(file_.CutCount()) {
    RecordReader reader(file_, count_);
    std::string_view bytes;
    while (reader.Next(bytes)) {
        positions_.emplace(NameKey(TwitCountdownRecord::Decode(bytes).name), reader.number());
    }
}

std::size_t CountdownFile::Find(std::string_view name) const {
    auto found = positions_.find(NameKey(name));
    return found == positions_.end() ? 0 : found->second;
}

TwitCountdownRecord CountdownFile::Read(std::size_t position) const {
    return TwitCountdownRecord::Decode(file_.Read(position));
}

void CountdownFile::Write(std::size_t position, const TwitCountdownRecord& entry) {
    file_.Write(position, entry.Encode());
}

std::size_t CountdownFile::Append(const TwitCountdownRecord& entry) {
    std::size_t position = ++count_;
    file_.Write(position, entry.Encode());
    positions_.emplace(NameKey(entry.name), position);
    return position;
}

void CleanUpCountdown(const std::string& countdown, const std::string& temporary) {
    RecordFile entries(countdown, TwitCountdownRecord::kSize);
    RecordLock lock(entries);
    std::size_t kept = 0;
    {
        RecordFile copy(temporary, TwitCountdownRecord::kSize, RecordFile::Mode::kScratch);
        copy.Truncate(0);  // a copy left over from an interrupted run starts empty
        RecordWriter writer(copy);
        RecordReader reader(entries, entries.CutCount());
        std::string_view bytes;
        while (reader.Next(bytes)) {
            if (TwitCountdownRecord::Decode(bytes).days_left < 1) continue;
            writer.Put(bytes);
            ++kept;
        }
        writer.Flush();
        if (kept > 0) copy.Sync();
        copy.Close();
    }
    if (kept > 0) {
        ReplaceFile(temporary, countdown);
    } else {
        DeleteFile(countdown);
        DeleteFile(temporary);
    }
}

void RunUserPhase(RunState& run) {
    run.Announce(14, "# Scanning Users For No Posts For 30 Days");
    run.Announce(14, "# Scanning and Updating Twitted Users");
    const std::string path = run.DataFile(kUserDatabaseName);
    ScanUsers(run, path);
    if (run.lockout_ended) {
        CleanUpCountdown(run.DataFile(kCountdownName), run.DataFile(kCountdownScratchName));
    }
    if (run.user_marked) PackUsers(run, path);
}

}  // namespace mx::maint
