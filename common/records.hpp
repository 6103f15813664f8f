// The shared records and their exact bytes. Text fields hold the stored bytes as
// read (full width, padding included) so a record read and written back is unchanged;
// assigning a shorter or longer text is padded with blanks or cut when encoded.
// Readers use TrimRight() on text fields. Each record's layout (kLayout) is the one list
// of its fields and widths: decoding, encoding and every offset follow from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record_layout.hpp"

namespace mx {

// "PLAYER.DAT", 61 bytes.
struct UserRecord {
    enum Fields : std::size_t { kName, kTwitCount, kFirstDate, kLastDate, kLastTime, kTwitFlag };
    static constexpr RecordLayout kLayout{field::Text(33), field::Int16(), field::Text(10),
                                          field::Text(10), field::Text(5), field::Char()};
    static constexpr std::size_t kSize = 61;
    static_assert(kLayout.Size() == kSize);
    static constexpr std::size_t kNameOffset = kLayout.Offset(kName);
    static constexpr std::size_t kNameWidth = kLayout.Width(kName);
    static constexpr std::size_t kTwitCountOffset = kLayout.Offset(kTwitCount);
    static constexpr std::size_t kLastDateOffset = kLayout.Offset(kLastDate);
    static constexpr std::size_t kDateWidth = kLayout.Width(kLastDate);
    static constexpr std::size_t kTwitFlagOffset = kLayout.Offset(kTwitFlag);
    std::string name;  // 33
    std::int16_t twit_count = 0;
    std::string first_date;  // 10, mm-dd-yyyy
    std::string last_date;   // 10
    std::string last_time;   // 5, hh:mm
    char twit_flag = 'N';    // 'N' may post, anything else twitted

    // The name as records are matched by: a caller's name is known by its first 33
    // characters, the most the record holds.
    std::string Key() const { return KeyOf(name); }
    static std::string KeyOf(std::string_view caller_name);

    static UserRecord Decode(std::string_view bytes);
    std::string Encode() const;
};

// "MURALIX.DAT", "MURALIX.EXP", "MURALIX.PAK" and wall packets, 143 bytes.
struct QuoteRecord {
    enum Fields : std::size_t {
        kText,
        kColour,
        kPostedBy,
        kPostedAt,
        kAuthorTwitted,
        kPostedOn,
        kContinuation
    };
    static constexpr RecordLayout kLayout{field::Text(60), field::Int16(), field::Text(35),
                                          field::Text(34), field::Char(),  field::Text(10),
                                          field::Char()};
    static constexpr std::size_t kSize = 143;
    static_assert(kLayout.Size() == kSize);
    static constexpr std::size_t kPostedByOffset = kLayout.Offset(kPostedBy);
    static constexpr std::size_t kPostedByWidth = kLayout.Width(kPostedBy);
    static constexpr std::size_t kPostedAtWidth = kLayout.Width(kPostedAt);
    static constexpr std::size_t kAuthorTwittedOffset = kLayout.Offset(kAuthorTwitted);
    static constexpr std::size_t kPostedOnOffset = kLayout.Offset(kPostedOn);
    static constexpr std::size_t kPostedOnWidth = kLayout.Width(kPostedOn);
    std::string text;  // 60
    std::int16_t colour = 7;
    std::string posted_by;  // 35
    std::string posted_at;  // 34
    char author_twitted = 'N';
    std::string posted_on;    // 10, mm-dd-yyyy
    char continuation = 'N';  // 'Y' for lines 2 and 3 of a post

    static QuoteRecord Decode(std::string_view bytes);
    std::string Encode() const;
};

// "MXL-NODE.DAT" and node-list packets, 41 bytes.
struct NodeRecord {
    static constexpr RecordLayout kLayout{field::Int16(), field::Int16(), field::Int16(),
                                          field::Text(35)};
    static constexpr std::size_t kSize = 41;
    static_assert(kLayout.Size() == kSize);
    std::int16_t zone = 0;
    std::int16_t net = 0;
    std::int16_t node = 0;
    std::string bbs_name;  // 35

    static NodeRecord Decode(std::string_view bytes);
    std::string Encode() const;
};

// "MX-MAINT.TWC" and "MX-MAINT.TMP", 37 bytes.
struct TwitCountdownRecord {
    static constexpr RecordLayout kLayout{field::Text(35), field::Int16()};
    static constexpr std::size_t kSize = 37;
    static_assert(kLayout.Size() == kSize);
    std::string name;  // 35
    std::int16_t days_left = 0;

    static TwitCountdownRecord Decode(std::string_view bytes);
    std::string Encode() const;
};

// "MURALIX.TTT", 37 bytes.
struct TopTwitRecord {
    static constexpr RecordLayout kLayout{field::Text(33), field::Int16(), field::Int16()};
    static constexpr std::size_t kSize = 37;
    static_assert(kLayout.Size() == kSize);
    std::string name;  // 33
    std::int16_t twits = 0;
    std::int16_t mark = 0;  // 8 for a user, 0 for a filler row

    static TopTwitRecord Decode(std::string_view bytes);
    std::string Encode() const;
};

// "MX-MAINT.JNL": what one night's user phase decided for the twitted users, written
// whole before any of it is applied, so a run stopped half way and run again applies
// the same decision instead of counting a lockout down twice.
struct CountdownJournal {
    struct UserChange {
        static constexpr RecordLayout kLayout{field::Count32(), field::Text(33), field::Int16(),
                                              field::Char()};
        std::uint32_t number = 0;  // record number in "PLAYER.DAT" when decided
        std::string name;          // 33, to find the record again after a pack
        std::int16_t twit_count = 0;
        char twit_flag = 'N';
    };
    std::string date;       // 10, mm-dd-yyyy of the run that decided
    bool clean_up = false;  // finished entries are dropped from the countdown file
    std::vector<TwitCountdownRecord> entries;  // the whole countdown file as decided
    std::vector<UserChange> users;

    // Nothing when the bytes are not a whole journal.
    static std::optional<CountdownJournal> Decode(std::string_view bytes);
    std::string Encode() const;
};

// "MURALIX.CFG" and "MXL-IBBS.CFG", 512 bytes.
struct ConfigRecord {
    static constexpr RecordLayout kLayout{
        field::Text(35), field::Text(35), field::Text(60), field::Text(60), field::Text(60),
        field::Text(60), field::Text(60), field::Text(60), field::Byte(),   field::Byte(),
        field::Byte(),   field::Int16(),  field::Int16(),  field::Int16(),  field::Text(33),
        field::Int16(),  field::Text(34), field::Byte(),   field::Int16(),  field::Byte()};
    static constexpr std::size_t kSize = 512;
    static_assert(kLayout.Size() == kSize);
    static constexpr std::uint8_t kOn = 5, kOff = 0;
    std::string own_address;    // 35
    std::string route_address;  // 35
    std::string wall_path;      // 60
    std::string ibbs_path;      // 60
    std::string data_path;      // 60
    std::string netmail_path;   // 60
    std::string inbound_path;   // 60
    std::string logs_path;      // 60
    std::uint8_t attach_flag = kOff;
    std::uint8_t reserved = 0;
    std::uint8_t coordinator_flag = kOff;
    std::int16_t own_zone = 0;
    std::int16_t own_net = 0;
    std::int16_t own_node = 0;
    std::string sysop_name;  // 33
    std::int16_t lockout_days = 14;
    std::string bbs_name;  // 34
    std::uint8_t auto_twit_flag = kOff;
    std::int16_t backdrop_number = 1;
    std::uint8_t multiline_flag = kOff;

    // Each of the six directory fields (the wall path first, third in the layout) holds
    // this many characters.
    static constexpr std::size_t kPathWidth = kLayout.Width(2);

    static ConfigRecord Decode(std::string_view bytes);
    std::string Encode() const;
    // The record the setup utility offers when no configuration exists yet.
    static ConfigRecord Defaults();
};

// A flag byte is on for most readers only when it holds 5; the door's auto-twit test
// takes any value but 0 as on.
inline bool FlagIsOn(std::uint8_t flag) {
    return flag == ConfigRecord::kOn;
}
inline bool FlagIsNotOff(std::uint8_t flag) {
    return flag != ConfigRecord::kOff;
}

// A lockout-packet record, 35 bytes: one line of the lockout list.
struct LockoutRecord {
    static constexpr RecordLayout kLayout{field::Text(35)};
    static constexpr std::size_t kSize = 35;
    static_assert(kLayout.Size() == kSize);
    std::string name;  // 35, blank-padded

    static LockoutRecord Decode(std::string_view bytes);
    std::string Encode() const;
};

// "MURALIX.RMK", 153 bytes: a removal from every wall that this board applied (the
// quote record of the line as its board stored it) and the day it was applied.
struct KeptRemoval {
    static constexpr RecordLayout kLayout{field::Text(143), field::Text(10)};
    static constexpr std::size_t kSize = 153;
    static_assert(kLayout.Size() == kSize);
    std::string removal;  // 143, a QuoteRecord's bytes
    std::string kept_on;  // 10, mm-dd-yyyy

    static KeptRemoval Decode(std::string_view bytes);
    std::string Encode() const;
};

// The 190-byte header of a FidoNet stored message (*.MSG). Texts are NUL-padded and
// the numbers unsigned 16-bit, little-endian.
struct NetmailHeader {
    enum Fields : std::size_t { kFromName, kToName, kSubject, kDateTime };
    static constexpr RecordLayout kLayout{
        field::NulText(36), field::NulText(36), field::NulText(72), field::NulText(20),
        field::Word(),      field::Word(),      field::Word(),      field::Word(),
        field::Word(),      field::Word(),      field::Word(),      field::Word(),
        field::Word(),      field::Word(),      field::Word(),      field::Word(),
        field::Word()};
    static constexpr std::size_t kSize = 190;
    static_assert(kLayout.Size() == kSize);
    static constexpr std::size_t kSubjectWidth = kLayout.Width(kSubject);
    static constexpr std::uint16_t kPrivate = 0x0001, kCrash = 0x0002, kSent = 0x0008,
                                   kFileAttached = 0x0010, kKillSent = 0x0080, kLocal = 0x0100;
    std::string from_name;  // 36
    std::string to_name;    // 36
    std::string subject;    // 72
    std::string date_time;  // 20, "DD Mon YY  HH:MM:SS" and a NUL
    std::uint16_t times_read = 0;
    std::uint16_t dest_node = 0;
    std::uint16_t orig_node = 0;
    std::uint16_t cost = 0;
    std::uint16_t orig_net = 0;
    std::uint16_t dest_net = 0;
    std::uint16_t dest_zone = 0;
    std::uint16_t orig_zone = 0;
    std::uint16_t dest_point = 0;
    std::uint16_t orig_point = 0;
    std::uint16_t reply_to = 0;
    std::uint16_t attributes = 0;
    std::uint16_t next_reply = 0;

    // Text fields decode up to their first NUL.
    static NetmailHeader Decode(std::string_view bytes);
    std::string Encode() const;
};

}  // namespace mx
