#include "maint/user_expiry.hpp"

#include <optional>

#include "common/pack.hpp"
#include "common/text.hpp"
#include "common/user_file.hpp"
#include "common/wall_files.hpp"
#include "maint/quote_expiry.hpp"

namespace mx::maint {

namespace {

// A twit count never wraps round to negative and drops out of the top twits.
std::int16_t OneMoreTwit(std::int16_t count) {
    return count < INT16_MAX ? static_cast<std::int16_t>(count + 1) : count;
}

// A twitted user: a new countdown entry, one day less, or access back at zero. Only
// decided here: the journal carries the user's new twit fields to the file.
void CountDown(RunState& run, CountdownFile& countdown, CountdownJournal& journal,
               std::size_t number, UserRecord& user) {
    const std::string name = TrimRight(user.name);
    auto decided = [&] {
        journal.users.push_back(CountdownJournal::UserChange{
            static_cast<std::uint32_t>(number), user.name, user.twit_count, user.twit_flag});
    };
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
            decided();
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
    decided();
    ++run.totals.twitted_users_updated;
    run.log.Write("* " + name + " Locked out for" + NumberText(days) + " Days");
}

// The journal left by a run that stopped, if any. One that is not whole cannot come
// from a run (it is renamed into place complete) and is set aside.
std::optional<CountdownJournal> PendingJournal(const std::string& path) {
    if (!FileExists(path)) return std::nullopt;
    std::optional<CountdownJournal> journal = CountdownJournal::Decode(ReadTextFile(path));
    if (!journal) DeleteFile(path);
    return journal;
}

// A user's twit fields as the journal decided them.
void Apply(const CountdownJournal::UserChange& change, UserRecord& user) {
    user.twit_count = change.twit_count;
    user.twit_flag = change.twit_flag;
}

// The countdown file as the journal decided it: the decided entries over the first
// records (the same bytes however often), then the clean-up when it drops entries.
void ApplyCountdown(RunState& run, const CountdownJournal& journal) {
    const std::string countdown = run.WallFile(kCountdownName);
    std::string entries;
    for (const TwitCountdownRecord& entry : journal.entries) entries += entry.Encode();
    {
        RecordFile file(countdown, TwitCountdownRecord::kSize);
        if (!entries.empty()) file.WriteMany(1, entries);
        file.Close();
    }
    if (journal.clean_up) {
        CleanUpCountdown(countdown, run.WallFile(kCountdownScratchName));
    } else if (entries.empty()) {
        DeleteFile(countdown);
    }
}

void PackUserDatabase(RunState& run, RecordFile& users, std::size_t count,
                      const std::vector<std::size_t>& dropped, const ChangedRecords& changed) {
    run.console.ClearScreen();
    run.console.SetColour(15);
    run.console.PrintLine("# Packing User Database...Please Wait");
    run.log.Write("# Users Database Packed," + NumberText(run.totals.users_deleted) +
                  " Users Deleted");
    run.console.PrintLine();
    run.ShowNow();
    PackResult packed = PackAllBut(users, count, dropped, run.WallFile(kUserPackName), changed);
    if (packed.replaced) run.log.Write("# Users Database Packed Successfully");
}

// One pass over the user database, held locked from its count to the end of its pack:
// idle users are chosen to be left out, twitted users counted down. The decision for
// the twitted goes to disk whole (the journal) before any of it is applied; the pack
// then copies every user not left out.
void ScanUsers(RunState& run, const std::string& path, bool count_down) {
    RecordFile users(path, UserRecord::kSize);
    const std::size_t count = LockForPack(users);
    if (count == 0) return;
    constexpr KeyField kName{UserRecord::kNameOffset, UserRecord::kNameWidth};
    std::optional<CountdownFile> countdown;  // read for the first twitted user
    CountdownJournal journal;
    journal.date = run.today;
    std::vector<std::size_t> dropped;
    // The users the journal changes, as they are to be written; the lock has been held
    // since the count, so each number is still its user's.
    ChangedRecords changed;
    RecordReader reader(users, count);
    std::string_view bytes;
    while (reader.Next(bytes)) {
        if (bytes[UserRecord::kTwitFlagOffset] != 'N') {
            if (count_down) {
                if (!countdown) countdown.emplace(run.WallFile(kCountdownName));
                UserRecord user = UserRecord::Decode(bytes);
                const std::size_t decided = journal.users.size();
                CountDown(run, *countdown, journal, reader.number(), user);
                // The user with the new twit fields, for the file after the journal.
                if (journal.users.size() > decided)
                    changed.emplace_back(reader.number(), user.Encode());
            }
        } else if (AnniversaryReached(run.today, bytes.substr(UserRecord::kLastDateOffset,
                                                              UserRecord::kDateWidth))) {
            // Chosen again by a run after a stop, so no journal is needed.
            dropped.push_back(reader.number());
            run.user_marked = true;
            ++run.totals.users_deleted;
            continue;
        }
        if (HoldsDeletedMark(bytes, kName)) dropped.push_back(reader.number());
    }
    if (countdown && countdown->changed()) {
        // Stopped after this, the next run applies the same decision instead of
        // counting down again.
        journal.clean_up = run.lockout_ended;
        journal.entries = countdown->entries();
        ReplaceWithBytes(run.WallFile(kCountdownJournalName), journal.Encode());
        ApplyCountdown(run, journal);
    }
    if (run.user_marked) {
        // The pack writes the changed users into the new file.
        PackUserDatabase(run, users, count, dropped, changed);
    } else {
        for (const auto& [number, bytes] : changed) users.Write(number, bytes);
        users.Close();
    }
}

}  // namespace

CountdownFile::CountdownFile(const std::string& path) {
    if (FileExists(path)) {
        RecordFile file(path, TwitCountdownRecord::kSize, RecordFile::Mode::kReadOnly);
        RecordReader reader(file, file.CutCount());
        std::string_view bytes;
        while (reader.Next(bytes)) entries_.push_back(TwitCountdownRecord::Decode(bytes));
        file.Close();
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        positions_.emplace(NameKey(entries_[i].name), i + 1);
    }
}

std::size_t CountdownFile::Find(std::string_view name) const {
    auto found = positions_.find(NameKey(name));
    return found == positions_.end() ? 0 : found->second;
}

void CountdownFile::Write(std::size_t position, const TwitCountdownRecord& entry) {
    entries_[position - 1] = entry;
    changed_ = true;
}

std::size_t CountdownFile::Append(const TwitCountdownRecord& entry) {
    entries_.push_back(entry);
    positions_.emplace(NameKey(entry.name), entries_.size());
    changed_ = true;
    return entries_.size();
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

void ApplyJournal(RunState& run, const CountdownJournal& journal) {
    ApplyCountdown(run, journal);
    const std::string users = run.WallFile(kUserDatabaseName);
    for (const CountdownJournal::UserChange& change : journal.users) {
        UpdateUser(
            users, TrimRight(change.name), [&change](UserRecord& user) { Apply(change, user); },
            change.number);
    }
}

void RemoveJournal(RunState& run) {
    DeleteFile(run.WallFile(kCountdownJournalName));
}

void RunUserPhase(RunState& run) {
    run.Announce(14, "# Scanning Users For No Posts For 30 Days");
    run.Announce(14, "# Scanning and Updating Twitted Users");
    const std::string path = run.WallFile(kUserDatabaseName);
    // A run that stopped after deciding leaves its journal: put it in place first.
    // Tonight's countdown is done when the journal is tonight's.
    bool count_down = true;
    if (auto pending = PendingJournal(run.WallFile(kCountdownJournalName))) {
        ApplyJournal(run, *pending);
        count_down = pending->date != run.today;
    }
    ScanUsers(run, path, count_down);
}

}  // namespace mx::maint
