/*
 * Converts each fixed-length record between its struct and its stored bytes. A record's Members
 * overload ties its fields into a tuple of references in the order of kLayout, and the shared
 * Decode and Encode templates walk layout and tuple side by side, choosing a Read or Write
 * overload by field type. The records' own Decode and Encode methods only forward to that pair.
 * The countdown journal builds on it too, adding a header with counts, two runs of records and an
 * end mark, and it is refused unless its length fits the counts exactly.
 */
#include "common/records.hpp"

#include <tuple>
#include <type_traits>

#include "common/text.hpp"

namespace mx {

std::string UserRecord::KeyOf(std::string_view caller_name) {
    return NameKey(caller_name, kNameWidth);
}

namespace {

// The casts to unsigned char stop a byte of 0x80 or more from being sign-extended where char is
// signed: FF 00 must give 255, not 0xFFFF. Low byte first, so 34 12 gives 0x1234.
std::uint16_t Little16(const char* at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) |
                                      (static_cast<unsigned char>(at[1]) << 8));
}

}  // namespace

// Does no bounds check: the caller must make sure that offset + 2 is within the record. The bytes
// FF FF come back as -1.
std::int16_t StoredInt16(std::string_view record, std::size_t offset) {
    return static_cast<std::int16_t>(Little16(record.data() + offset));
}

namespace {

// ---- one decoder and one encoder for every layout

void Read(const RecordField<std::string>& f, const char* at, std::string& out) {
    out.assign(at, f.width);
    // Whatever follows the first NUL is dropped here, so encoding the record again writes NULs
    // there even if the file held other bytes. A field with no NUL in it is taken at full width.
    if (f.nul_padded) {
        const std::size_t nul = out.find('\0');
        if (nul != std::string::npos) out.resize(nul);
    }
}
void Read(const RecordField<std::int16_t>&, const char* at, std::int16_t& out) {
    out = static_cast<std::int16_t>(Little16(at));
}
void Read(const RecordField<std::uint16_t>&, const char* at, std::uint16_t& out) {
    out = Little16(at);
}
void Read(const RecordField<std::uint32_t>&, const char* at, std::uint32_t& out) {
    // The low word comes first: 01 00 02 00 gives 131073. The high word is widened before the
    // shift because a 16-bit value would otherwise be shifted as a signed int and could overflow.
    out = Little16(at) | (static_cast<std::uint32_t>(Little16(at + 2)) << 16);
}
void Read(const RecordField<std::uint8_t>&, const char* at, std::uint8_t& out) {
    out = static_cast<std::uint8_t>(*at);
}
void Read(const RecordField<char>&, const char* at, char& out) {
    out = *at;
}

void Write(const RecordField<std::string>& f, const std::string& text, std::string& out) {
    if (!f.nul_padded) {
        out += FixedField(text, f.width);
        return;
    }
    // A text as long as the field or longer fills it with no closing NUL, which Read accepts.
    std::string padded(std::string_view(text).substr(0, f.width));
    padded.resize(f.width, '\0');
    out += padded;
}
// Emits the lowest byte first, so 0x1234 in 2 bytes becomes 34 12.
void WriteLittle(std::uint32_t value, std::size_t bytes, std::string& out) {
    for (std::size_t i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void Write(const RecordField<std::int16_t>&, std::int16_t value, std::string& out) {
    WriteLittle(static_cast<std::uint16_t>(value), 2, out);
}
void Write(const RecordField<std::uint16_t>&, std::uint16_t value, std::string& out) {
    WriteLittle(value, 2, out);
}
void Write(const RecordField<std::uint32_t>&, std::uint32_t value, std::string& out) {
    WriteLittle(value, 4, out);
}
void Write(const RecordField<std::uint8_t>&, std::uint8_t value, std::string& out) {
    out += static_cast<char>(value);
}
void Write(const RecordField<char>&, char value, std::string& out) {
    out += value;
}

// Each member of a record is read from its field of the layout, in order. Bytes
// missing at the end of a short record read as NUL, as bytes past the end of a file do.
template <class... T, class... M>
void Decode(const RecordLayout<T...>& layout, std::string_view bytes, std::tuple<M&...> members) {
    // Only types are checked, along with the number of members. Two neighbours of one type, such
    // as first_date and last_date, could be swapped in a Members overload and still compile, so
    // that order has to be kept by hand.
    static_assert((std::is_same_v<T, M> && ...), "each member is of its field's type");
    // Declared outside the test because bytes may go on to view it until the last field is read.
    // Input longer than the layout is fine: the surplus is ignored, which lets the journal pass
    // its whole contents just to read the header.
    std::string padded;
    if (bytes.size() < layout.Size()) {
        padded.assign(bytes);
        padded.resize(layout.Size(), '\0');
        bytes = padded;
    }
    std::apply(
        [&](const auto&... fields) {
            // The comma fold runs from left to right, so at has moved past one field before the
            // next is read. For a UserRecord the name is read at 0, twit_count at 33 and
            // first_date at 35.
            std::size_t at = 0;
            std::apply(
                [&](auto&... member) {
                    ((Read(fields, bytes.data() + at, member), at += fields.width), ...);
                },
                members);
        },
        layout.fields);
}

template <class... T, class... M>
std::string Encode(const RecordLayout<T...>& layout, std::tuple<const M&...> members) {
    static_assert((std::is_same_v<T, M> && ...), "each member is of its field's type");
    std::string out;
    out.reserve(layout.Size());
    std::apply(
        [&](const auto&... fields) {
            // No offset is needed here: each Write appends its field's full width, so the order of
            // the calls alone puts every field in its place.
            std::apply([&](const auto&... member) { (Write(fields, member, out), ...); }, members);
        },
        layout.fields);
    return out;
}

// ---- the members of each record, in the order of its layout

template <class R, class Record>
using For = std::enable_if_t<std::is_same_v<std::remove_const_t<R>, Record>, int>;

// R is the plain record when decoding and the const record when encoding. For ignores the const,
// so one overload serves both ways and std::tie yields writable or read-only references to match.
template <class R, For<R, UserRecord> = 0>
auto Members(R& r) {
    return std::tie(r.name, r.twit_count, r.first_date, r.last_date, r.last_time, r.twit_flag);
}
template <class R, For<R, QuoteRecord> = 0>
auto Members(R& r) {
    return std::tie(r.text, r.colour, r.posted_by, r.posted_at, r.author_twitted, r.posted_on,
                    r.continuation);
}
template <class R, For<R, NodeRecord> = 0>
auto Members(R& r) {
    return std::tie(r.zone, r.net, r.node, r.bbs_name);
}
template <class R, For<R, TwitCountdownRecord> = 0>
auto Members(R& r) {
    return std::tie(r.name, r.days_left);
}
template <class R, For<R, TopTwitRecord> = 0>
auto Members(R& r) {
    return std::tie(r.name, r.twits, r.mark);
}
template <class R, For<R, CountdownJournal::UserChange> = 0>
auto Members(R& r) {
    return std::tie(r.number, r.name, r.twit_count, r.twit_flag);
}
template <class R, For<R, ConfigRecord> = 0>
auto Members(R& r) {
    return std::tie(r.own_address, r.route_address, r.wall_path, r.ibbs_path, r.data_path,
                    r.netmail_path, r.inbound_path, r.logs_path, r.attach_flag, r.reserved,
                    r.coordinator_flag, r.own_zone, r.own_net, r.own_node, r.sysop_name,
                    r.lockout_days, r.bbs_name, r.auto_twit_flag, r.backdrop_number,
                    r.multiline_flag);
}
template <class R, For<R, LockoutRecord> = 0>
auto Members(R& r) {
    return std::tie(r.name);
}
// The removal has to stay first: the code that handles kept removals takes the leading 143 bytes
// of the stored record as the quote record.
template <class R, For<R, KeptRemoval> = 0>
auto Members(R& r) {
    return std::tie(r.removal, r.kept_on);
}
template <class R, For<R, NetmailHeader> = 0>
auto Members(R& r) {
    // The thirteen numbers share one type, so the compiler cannot notice a wrong order among them.
    return std::tie(r.from_name, r.to_name, r.subject, r.date_time, r.times_read, r.dest_node,
                    r.orig_node, r.cost, r.orig_net, r.dest_net, r.dest_zone, r.orig_zone,
                    r.dest_point, r.orig_point, r.reply_to, r.attributes, r.next_reply);
}

template <class R>
R DecodeRecord(std::string_view bytes) {
    // Every member is overwritten, so the struct's initial values do not survive a short record.
    // From empty input a UserRecord gets a NUL as twit_flag, not 'N'.
    R record;
    Decode(R::kLayout, bytes, Members(record));
    return record;
}
template <class R>
std::string EncodeRecord(const R& record) {
    return Encode(R::kLayout, Members(record));
}

}  // namespace

UserRecord UserRecord::Decode(std::string_view bytes) {
    return DecodeRecord<UserRecord>(bytes);
}
std::string UserRecord::Encode() const {
    return EncodeRecord(*this);
}
QuoteRecord QuoteRecord::Decode(std::string_view bytes) {
    return DecodeRecord<QuoteRecord>(bytes);
}
std::string QuoteRecord::Encode() const {
    return EncodeRecord(*this);
}
NodeRecord NodeRecord::Decode(std::string_view bytes) {
    return DecodeRecord<NodeRecord>(bytes);
}
std::string NodeRecord::Encode() const {
    return EncodeRecord(*this);
}
TwitCountdownRecord TwitCountdownRecord::Decode(std::string_view bytes) {
    return DecodeRecord<TwitCountdownRecord>(bytes);
}
std::string TwitCountdownRecord::Encode() const {
    return EncodeRecord(*this);
}
TopTwitRecord TopTwitRecord::Decode(std::string_view bytes) {
    return DecodeRecord<TopTwitRecord>(bytes);
}
std::string TopTwitRecord::Encode() const {
    return EncodeRecord(*this);
}
ConfigRecord ConfigRecord::Decode(std::string_view bytes) {
    return DecodeRecord<ConfigRecord>(bytes);
}
std::string ConfigRecord::Encode() const {
    return EncodeRecord(*this);
}
LockoutRecord LockoutRecord::Decode(std::string_view bytes) {
    return DecodeRecord<LockoutRecord>(bytes);
}
std::string LockoutRecord::Encode() const {
    return EncodeRecord(*this);
}
KeptRemoval KeptRemoval::Decode(std::string_view bytes) {
    return DecodeRecord<KeptRemoval>(bytes);
}
std::string KeptRemoval::Encode() const {
    return EncodeRecord(*this);
}
NetmailHeader NetmailHeader::Decode(std::string_view bytes) {
    return DecodeRecord<NetmailHeader>(bytes);
}
std::string NetmailHeader::Encode() const {
    return EncodeRecord(*this);
}

namespace {
// The journal: a header, the countdown entries, the user changes and an end mark.
constexpr std::string_view kJournalMagic = "MXJ1";
constexpr std::string_view kJournalEnd = "END.";
// 23 bytes: the magic, the date, the clean-up flag as 'Y' or 'N', then the number of entries and
// the number of user changes.
constexpr RecordLayout kJournalHeader{field::Text(4), field::Text(10), field::Char(),
                                      field::Count32(), field::Count32()};
constexpr std::size_t kJournalUser = CountdownJournal::UserChange::kLayout.Size();
}  // namespace

std::optional<CountdownJournal> CountdownJournal::Decode(std::string_view bytes) {
    const std::size_t header = kJournalHeader.Size();
    // The shortest journal, with no entries and no users, is 27 bytes. Testing this first also
    // keeps the subtraction for the end mark below from wrapping around.
    if (bytes.size() < header + kJournalEnd.size()) return std::nullopt;
    if (bytes.substr(0, 4) != kJournalMagic) return std::nullopt;
    // The end mark is the last thing encoded, so a journal cut off part way is normally recognised
    // by its absence.
    if (bytes.substr(bytes.size() - kJournalEnd.size()) != kJournalEnd) return std::nullopt;
    CountdownJournal j;
    std::string magic;
    char clean_up = 'N';
    std::uint32_t entries = 0, users = 0;
    mx::Decode(kJournalHeader, bytes, std::tie(magic, j.date, clean_up, entries, users));
    j.clean_up = clean_up == 'Y';
    // The length must agree to the byte: 2 entries and 3 users need 23 + 74 + 120 + 4 = 221. The
    // sum is done in 64 bits so that large counts cannot wrap into a matching size, and once it
    // holds, the loops below stay inside bytes.
    if (bytes.size() != header + std::uint64_t{entries} * TwitCountdownRecord::kSize +
                            std::uint64_t{users} * kJournalUser + kJournalEnd.size()) {
        return std::nullopt;
    }
    std::size_t at = header;
    for (std::uint32_t i = 0; i < entries; ++i, at += TwitCountdownRecord::kSize) {
        j.entries.push_back(
            TwitCountdownRecord::Decode(bytes.substr(at, TwitCountdownRecord::kSize)));
    }
    // Carries on from where the entries ended; at is not reset.
    for (std::uint32_t i = 0; i < users; ++i, at += kJournalUser) {
        j.users.push_back(DecodeRecord<UserChange>(bytes.substr(at, kJournalUser)));
    }
    return j;
}

std::string CountdownJournal::Encode() const {
    const char clean = clean_up ? 'Y' : 'N';
    // Encode insists on the exact type of each field, hence a std::string in place of the
    // string_view, and on references to const, hence the const locals.
    const std::string magic(kJournalMagic);
    const auto entry_count = static_cast<std::uint32_t>(entries.size());
    const auto user_count = static_cast<std::uint32_t>(users.size());
    std::string bytes =
        mx::Encode(kJournalHeader, std::tie(magic, date, clean, entry_count, user_count));
    // Entries before users, as Decode expects; nothing in the bytes marks where one run ends and
    // the other starts except the counts.
    for (const TwitCountdownRecord& entry : entries) bytes += entry.Encode();
    for (const UserChange& change : users) bytes += EncodeRecord(change);
    bytes += kJournalEnd;
    return bytes;
}

// Members not assigned here keep their initial values: the flags off, the zone, net and node 0.
// The texts are unpadded until encoded, so they differ in trailing blanks from the same record
// read back.
ConfigRecord ConfigRecord::Defaults() {
    ConfigRecord r;
    r.own_address = "0:0/0";
    r.route_address = "0:0/0";
    r.wall_path = "C:\\XL";
    r.ibbs_path = "C:\\XL\\IBBS";
    r.data_path = "C:\\XL\\DATA";
    r.netmail_path = "C:\\FD\\NETMAIL";
    r.inbound_path = "C:\\FD\\FILE";
    r.logs_path = "C:\\XL\\LOG";
    r.sysop_name = "Full SysOp Name";
    r.lockout_days = 14;
    r.bbs_name = "BBS Name";
    r.backdrop_number = 1;
    return r;
}

}  // namespace mx
