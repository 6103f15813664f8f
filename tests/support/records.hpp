// Whole files of records for fixtures: records to bytes and back, and the node-list
// entries and users the fixtures are made of.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/records.hpp"

namespace mx::test {

template <typename Record>
std::string Bytes(const std::vector<Record>& records) {
    std::string out;
    for (const Record& r : records) out += r.Encode();
    return out;
}

// Every whole record of the bytes; a short tail is left out.
template <typename Record>
std::vector<Record> Records(std::string_view bytes) {
    std::vector<Record> out;
    for (std::size_t at = 0; at + Record::kSize <= bytes.size(); at += Record::kSize) {
        out.push_back(Record::Decode(bytes.substr(at, Record::kSize)));
    }
    return out;
}

inline NodeRecord Node(int zone, int net, int node, const std::string& name = "A Board") {
    NodeRecord n;
    n.zone = static_cast<std::int16_t>(zone);
    n.net = static_cast<std::int16_t>(net);
    n.node = static_cast<std::int16_t>(node);
    n.bbs_name = name;
    return n;
}

// A caller first seen on 01-01-1998, last at 21:07 on last_date.
inline UserRecord User(const std::string& name, const std::string& last_date = "01-20-1998",
                       char twit_flag = 'N', int twits = 0) {
    UserRecord u;
    u.name = name;
    u.twit_count = static_cast<std::int16_t>(twits);
    u.first_date = "01-01-1998";
    u.last_date = last_date;
    u.last_time = "21:07";
    u.twit_flag = twit_flag;
    return u;
}

}  // namespace mx::test
