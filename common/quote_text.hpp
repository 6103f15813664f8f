// The rule by which two quote lines say the same: their texts, the first 60 characters,
// trailing blanks removed, in upper case (a to z only). Comparing the whole 60-byte
// fields in upper case is the same: two fields of one width differ in a trailing blank
// exactly when one text is longer than the other. The wall merge's duplicate test and
// the removal of a post from every wall both go by it.
#pragma once

#include <cstdint>
#include <string_view>

namespace mx {

// The hash of a record's text by the rule: records the rule calls the same hash alike.
std::uint64_t TextHash(std::string_view record);
bool SameText(std::string_view a, std::string_view b);
// A cheaper hash of the text's first 24 bytes by the rule: records the rule calls the
// same have the same; a sieve before TextHash when most records match nothing.
std::uint64_t TextPrefixHash(std::string_view record);

}  // namespace mx
