// Whole files of records for fixtures: records to bytes and back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace mx::test
