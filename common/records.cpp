#include "common/records.hpp"

#include "common/text.hpp"

namespace mx {

std::string UserRecord::KeyOf(std::string_view caller_name) {
    return NameKey(caller_name, kNameWidth);
}

namespace {

// Reads and writes the fields of one record in order; the only place offsets live.
class Decoder {
  public:
    explicit Decoder(std::string_view bytes, std::size_t size) : bytes_(bytes) {
        bytes_.resize(size, '\0');
    }
    std::string Text(std::size_t width) {
        std::string out = bytes_.substr(pos_, width);
        pos_ += width;
        return out;
    }
    std::int16_t Int16() {
        auto lo = static_cast<unsigned char>(bytes_[pos_]);
        auto hi = static_cast<unsigned char>(bytes_[pos_ + 1]);
        pos_ += 2;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(bytes_[pos_++]); }
    char Char() { return bytes_[pos_++]; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Int16()); }
    // A NUL-padded text: up to its first NUL within width.
    std::string Zstring(std::size_t width) {
        std::string out = Text(width);
        std::size_t nul = out.find('\0');
        if (nul != std::string::npos) out.resize(nul);
        return out;
    }

  private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

class Encoder {
  public:
    explicit Encoder(std::size_t size) { bytes_.reserve(size); }
    Encoder& Text(std::string_view text, std::size_t width) {
        bytes_ += FixedField(text, width);
        return *this;
    }
    Encoder& Int16(std::int16_t value) {
        auto u = static_cast<std::uint16_t>(value);
        bytes_ += static_cast<char>(u & 0xFF);
        bytes_ += static_cast<char>(u >> 8);
        return *this;
    }
    Encoder& Byte(std::uint8_t value) {
        bytes_ += static_cast<char>(value);
        return *this;
    }
    Encoder& Char(char value) {
        bytes_ += value;
        return *this;
    }
    Encoder& Word(std::uint16_t value) { return Int16(static_cast<std::int16_t>(value)); }
    // Padded with NUL bytes to width, or cut to width.
    Encoder& Zstring(std::string_view text, std::size_t width) {
        std::string field(text.substr(0, width));
        field.resize(width, '\0');
        bytes_ += field;
        return *this;
    }
    std::string Done(std::size_t size) {
        bytes_.resize(size, '\0');
        return std::move(bytes_);
    }

  private:
    std::string bytes_;
};

}  // namespace

UserRecord UserRecord::Decode(std::string_view bytes) {
    Decoder d(bytes, kSize);
    UserRecord r;
    r.name = d.Text(33);
    r.twit_count = d.Int16();
    r.first_date = d.Text(10);
    r.last_date = d.Text(10);
    r.last_time = d.Text(5);
    r.twit_flag = d.Char();
    return r;
}

std::string UserRecord::Encode() const {
    return Encoder(kSize)
        .Text(name, 33)
        .Int16(twit_count)
        .Text(first_date, 10)
        .Text(last_date, 10)
        .Text(last_time, 5)
        .Char(twit_flag)
        .Done(kSize);
}

QuoteRecord QuoteRecord::Decode(std::string_view bytes) {
    Decoder d(bytes, kSize);
    QuoteRecord r;
    r.text = d.Text(60);
    r.colour = d.Int16();
    r.posted_by = d.Text(35);
    r.posted_at = d.Text(34);
    r.author_twitted = d.Char();
    r.posted_on = d.Text(10);
    r.continuation = d.Char();
    return r;
}

std::string QuoteRecord::Encode() const {
    return Encoder(kSize)
        .Text(text, 60)
        .Int16(colour)
        .Text(posted_by, 35)
        .Text(posted_at, 34)
        .Char(author_twitted)
        .Text(posted_on, 10)
        .Char(continuation)
        .Done(kSize);
}

NodeRecord NodeRecord::Decode(std::string_view bytes) {
    Decoder d(bytes, kSize);
    NodeRecord r;
    r.zone = d.Int16();
    r.net = d.Int16();
    r.node = d.Int16();
    r.bbs_name = d.Text(35);
    return r;
}

std::string NodeRecord::Encode() const {
    return Encoder(kSize).Int16(zone).Int16(net).Int16(node).Text(bbs_name, 35).Done(kSize);
}

TwitCountdownRecord TwitCountdownRecord::Decode(std::string_view bytes) {
    Decoder d(bytes, kSize);
    TwitCountdownRecord r;
    r.name = d.Text(35);
    r.days_left = d.Int16();
    return r;
}

std::string TwitCountdownRecord::Encode() const {
    return Encoder(kSize).Text(name, 35).Int16(days_left).Done(kSize);
}

TopTwitRecord TopTwitRecord::Decode(std::string_view bytes) {
    Decoder d(bytes, kSize);
    TopTwitRecord r;
    r.name = d.Text(33);
    r.twits = d.Int16();
    r.mark = d.Int16();
    return r;
}

std::string TopTwitRecord::Encode() const {
    return Encoder(kSize).Text(name, 33).Int16(twits).Int16(mark).Done(kSize);
}

namespace {
constexpr std::string_view kJournalMagic = "MXJ1";
constexpr std::string_view kJournalEnd = "END.";
constexpr std::size_t kJournalHeader = 4 + 10 + 1 + 4 + 4;
constexpr std::size_t kJournalUser = 4 + 33 + 2 + 1;

std::uint32_t Count32(Decoder& d) {
    std::uint32_t low = d.Word();
    return low | (static_cast<std::uint32_t>(d.Word()) << 16);
}
void Count32(Encoder& e, std::size_t n) {
    e.Word(static_cast<std::uint16_t>(n & 0xFFFF)).Word(static_cast<std::uint16_t>(n >> 16));
}
}  // namespace

std::optional<CountdownJournal> CountdownJournal::Decode(std::string_view bytes) {
    if (bytes.size() < kJournalHeader + kJournalEnd.size()) return std::nullopt;
    if (bytes.substr(0, 4) != kJournalMagic) return std::nullopt;
    if (bytes.substr(bytes.size() - kJournalEnd.size()) != kJournalEnd) return std::nullopt;
    Decoder d(bytes.substr(0, kJournalHeader), kJournalHeader);
    d.Text(4);
    CountdownJournal j;
    j.date = d.Text(10);
    j.clean_up = d.Char() == 'Y';
    const std::uint64_t entries = Count32(d), users = Count32(d);
    if (bytes.size() != kJournalHeader + entries * TwitCountdownRecord::kSize +
                            users * kJournalUser + kJournalEnd.size()) {
        return std::nullopt;
    }
    std::size_t at = kJournalHeader;
    for (std::uint64_t i = 0; i < entries; ++i, at += TwitCountdownRecord::kSize) {
        j.entries.push_back(
            TwitCountdownRecord::Decode(bytes.substr(at, TwitCountdownRecord::kSize)));
    }
    for (std::uint64_t i = 0; i < users; ++i, at += kJournalUser) {
        Decoder u(bytes.substr(at, kJournalUser), kJournalUser);
        UserChange change;
        change.number = Count32(u);
        change.name = u.Text(33);
        change.twit_count = u.Int16();
        change.twit_flag = u.Char();
        j.users.push_back(std::move(change));
    }
    return j;
}

std::string CountdownJournal::Encode() const {
    const std::size_t size = kJournalHeader + entries.size() * TwitCountdownRecord::kSize +
                             users.size() * kJournalUser + kJournalEnd.size();
    Encoder e(size);
    e.Text(kJournalMagic, 4).Text(date, 10).Char(clean_up ? 'Y' : 'N');
    Count32(e, entries.size());
    Count32(e, users.size());
    std::string bytes = e.Done(kJournalHeader);
    for (const TwitCountdownRecord& entry : entries) bytes += entry.Encode();
    for (const UserChange& change : users) {
        Encoder u(kJournalUser);
        Count32(u, change.number);
        u.Text(change.name, 33).Int16(change.twit_count).Char(change.twit_flag);
        bytes += u.Done(kJournalUser);
    }
    bytes += kJournalEnd;
    return bytes;
}

ConfigRecord ConfigRecord::Decode(std::string_view bytes) {
    Decoder d(bytes, kSize);
    ConfigRecord r;
    r.own_address = d.Text(35);
    r.route_address = d.Text(35);
    r.wall_path = d.Text(60);
    r.ibbs_path = d.Text(60);
    r.data_path = d.Text(60);
    r.netmail_path = d.Text(60);
    r.inbound_path = d.Text(60);
    r.logs_path = d.Text(60);
    r.attach_flag = d.Byte();
    r.reserved = d.Byte();
    r.coordinator_flag = d.Byte();
    r.own_zone = d.Int16();
    r.own_net = d.Int16();
    r.own_node = d.Int16();
    r.sysop_name = d.Text(33);
    r.lockout_days = d.Int16();
    r.bbs_name = d.Text(34);
    r.auto_twit_flag = d.Byte();
    r.backdrop_number = d.Int16();
    r.multiline_flag = d.Byte();
    return r;
}

std::string ConfigRecord::Encode() const {
    return Encoder(kSize)
        .Text(own_address, 35)
        .Text(route_address, 35)
        .Text(wall_path, 60)
        .Text(ibbs_path, 60)
        .Text(data_path, 60)
        .Text(netmail_path, 60)
        .Text(inbound_path, 60)
        .Text(logs_path, 60)
        .Byte(attach_flag)
        .Byte(reserved)
        .Byte(coordinator_flag)
        .Int16(own_zone)
        .Int16(own_net)
        .Int16(own_node)
        .Text(sysop_name, 33)
        .Int16(lockout_days)
        .Text(bbs_name, 34)
        .Byte(auto_twit_flag)
        .Int16(backdrop_number)
        .Byte(multiline_flag)
        .Done(kSize);
}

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

LockoutRecord LockoutRecord::Decode(std::string_view bytes) {
    Decoder d(bytes, kSize);
    LockoutRecord r;
    r.name = d.Text(35);
    return r;
}

std::string LockoutRecord::Encode() const {
    return Encoder(kSize).Text(name, 35).Done(kSize);
}

NetmailHeader NetmailHeader::Decode(std::string_view bytes) {
    Decoder d(bytes, kSize);
    NetmailHeader h;
    h.from_name = d.Zstring(36);
    h.to_name = d.Zstring(36);
    h.subject = d.Zstring(kSubjectWidth);
    h.date_time = d.Zstring(20);
    for (std::uint16_t* field : {&h.times_read, &h.dest_node, &h.orig_node, &h.cost, &h.orig_net,
                                 &h.dest_net, &h.dest_zone, &h.orig_zone, &h.dest_point,
                                 &h.orig_point, &h.reply_to, &h.attributes, &h.next_reply}) {
        *field = d.Word();
    }
    return h;
}

std::string NetmailHeader::Encode() const {
    Encoder e(kSize);
    e.Zstring(from_name, 36)
        .Zstring(to_name, 36)
        .Zstring(subject, kSubjectWidth)
        .Zstring(date_time, 20);
    for (std::uint16_t field :
         {times_read, dest_node, orig_node, cost, orig_net, dest_net, dest_zone, orig_zone,
          dest_point, orig_point, reply_to, attributes, next_reply}) {
        e.Word(field);
    }
    return e.Done(kSize);
}

}  // namespace mx
