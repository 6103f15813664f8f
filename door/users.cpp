#include "door/users.hpp"

#include <array>
#include <cstring>

#include "common/text.hpp"

namespace door {

namespace {

constexpr std::size_t kWidth = mx::UserRecord::kNameWidth;

// The upper-case rule of the shared text layer, as a table for one byte at a time.
const std::array<unsigned char, 256>& UpperTable() {
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[b] = static_cast<unsigned char>(mx::Upper(std::string(1, static_cast<char>(b)))[0]);
        }
        return t;
    }();
    return table;
}

}  // namespace

bool IsCallersRecord(std::string_view stored_name, std::string_view caller) {
    return CallerKey(caller).Matches(stored_name);
}

CallerKey::CallerKey(std::string_view caller) : upper_(&UpperTable()) {
    const std::string name = mx::TrimRight(caller.substr(0, kWidth));
    length_ = name.size();
    key_ = mx::FixedField(mx::Upper(name), kWidth);
}

bool CallerKey::Matches(std::string_view stored_name) const {
    if (stored_name.size() < kWidth) return Matches(mx::FixedField(stored_name, kWidth));
    const auto& upper = *upper_;
    const auto* field = reinterpret_cast<const unsigned char*>(stored_name.data());
    const auto* key = reinterpret_cast<const unsigned char*>(key_.data());
    // The stored name must end where the caller's does: its last letter, then blanks to
    // the end of the field. That tells most names apart at once.
    if (length_ > 0 && upper[field[length_ - 1]] != key[length_ - 1]) return false;
    if (std::memcmp(field + length_, key + length_, kWidth - length_) != 0) return false;
    // Names sharing a prefix differ nearer their end: compare from there back.
    for (std::size_t i = length_ > 0 ? length_ - 1 : 0; i-- > 0;) {
        if (upper[field[i]] != key[i]) return false;
    }
    return true;
}

FoundUser FindOrCreateUser(mx::RecordFile& users, std::string_view caller, const mx::Clock& clock) {
    FoundUser found;
    const CallerKey key(caller);
    mx::RecordReader reader(users, users.RoundedCount());
    std::string_view bytes;
    while (reader.Next(bytes)) {
        if (key.Matches(bytes.substr(0, kWidth))) {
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
