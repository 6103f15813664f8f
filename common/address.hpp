// Network addresses zone:net/node.
#pragma once

#include <cstdint>
#include <string_view>

namespace mx {

struct Address {
    std::int16_t zone = 0;
    std::int16_t net = 0;
    std::int16_t node = 0;
    // False when the text had no ":" or no "/", or a number outside 16 bits; the
    // numbers are still usable: a missing part stays 0 and a number out of range is
    // clamped to -32768 or 32767.
    bool well_formed = true;
};

// At every ":" the zone is the text before it; at every "/" the net is the text from
// the last ":" on; the node is what follows the last "/" (a point suffix rounds away).
// The last separator wins. Without a "/" the node is the text after the last ":" (or
// the whole text) and the net stays 0; without a ":" the zone stays 0.
Address ParseAddress(std::string_view text);

}  // namespace mx
