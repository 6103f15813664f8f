#include "door/users.hpp"

#include "common/text.hpp"

namespace door {

bool IsCallersRecord(std::string_view stored_name, std::string_view caller) {
    return mx::SameName(stored_name, caller.substr(0, mx::UserRecord::kNameWidth));
}

FoundUser FindOrCreateUser(mx::RecordFile& users, std::string_view caller, const mx::Clock& clock) {
    FoundUser found;
    const std::string key = mx::TrimRight(caller);
    mx::RecordReader reader(users, users.RoundedCount());
    std::string_view bytes;
    while (reader.Next(bytes)) {
        std::string_view name = bytes.substr(0, mx::UserRecord::kNameWidth);
        if (IsCallersRecord(name, key)) {
            found.record = mx::UserRecord::Decode(bytes);
            found.number = reader.number();
            return found;
        }
    }

    found.record.name = std::string(caller);
    found.record.twit_count = 0;
    found.record.first_date = clock.Date();
    found.record.last_date = found.record.first_date;
    found.record.last_time = clock.ShortTime();
    found.record.twit_flag = 'N';
    found.created = true;
    // Count and write under the lock, so two nodes creating users at once never take
    // the same record number.
    mx::RecordLock lock(users);
    found.number = users.RoundedCount() + 1;
    users.Write(found.number, found.record.Encode());
    return found;
}

}  // namespace door
