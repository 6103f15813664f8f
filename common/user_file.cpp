#include "common/user_file.hpp"

#include <cerrno>
#include <cstring>

#include "common/text.hpp"

namespace mx {

namespace {

constexpr std::size_t kWidth = UserRecord::kNameWidth;

// The upper-case rule of the shared text layer, as a table for one byte at a time.
const std::array<unsigned char, 256>& UpperTable() {
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[b] = static_cast<unsigned char>(Upper(std::string(1, static_cast<char>(b)))[0]);
        }
        return t;
    }();
    return table;
}

}  // namespace

UserKey::UserKey(std::string_view caller) : upper_(&UpperTable()) {
    const std::string key = UserRecord::KeyOf(caller);
    length_ = key.size();
    key_ = FixedField(key, kWidth);
}

bool UserKey::Matches(std::string_view stored_name) const {
    if (stored_name.size() < kWidth) return Matches(FixedField(stored_name, kWidth));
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

std::optional<FoundUser> FindUser(const RecordFile& users, std::string_view caller) {
    const UserKey key(caller);
    RecordReader reader(users, users.RoundedCount());
    std::string_view bytes;
    while (reader.Next(bytes)) {
        if (key.Matches(bytes.substr(0, kWidth))) {
            return FoundUser{UserRecord::Decode(bytes), reader.number(), false};
        }
    }
    return std::nullopt;
}

FoundUser FindOrCreateUser(const std::string& path, std::string_view caller, const Clock& clock) {
    RecordFile users(path, UserRecord::kSize);
    RecordLock lock(users);
    if (auto found = FindUser(users, caller)) return *found;
    FoundUser created;
    created.record.name = std::string(caller);
    created.record.twit_count = 0;
    created.record.first_date = clock.Date();
    created.record.last_date = created.record.first_date;
    created.record.last_time = clock.ShortTime();
    created.record.twit_flag = 'N';
    created.created = true;
    created.number = users.RoundedCount() + 1;
    users.Write(created.number, created.record.Encode());
    return created;
}

std::size_t UpdateUser(const std::string& path, std::string_view caller,
                       const std::function<void(UserRecord&)>& change, std::size_t hint) {
    std::optional<RecordFile> opened;
    try {
        opened.emplace(path, UserRecord::kSize, RecordFile::Mode::kExisting);
    } catch (const FileError& failure) {
        if (failure.error_number() == ENOENT) return 0;  // packed away with every record
        throw;
    }
    RecordFile& users = *opened;
    // Lock() re-opens the file a pack renamed over the path while we waited.
    RecordLock lock(users);
    const UserKey key(caller);
    std::optional<FoundUser> found;
    if (hint >= 1 && hint <= users.RoundedCount()) {
        UserRecord at_hint = UserRecord::Decode(users.Read(hint));
        if (key.Matches(at_hint.name)) found = FoundUser{std::move(at_hint), hint, false};
    }
    if (!found) found = FindUser(users, caller);
    if (!found) return 0;
    change(found->record);
    users.Write(found->number, found->record.Encode());
    return found->number;
}

}  // namespace mx
