/*
 * Splits a zone:net/node text in one pass, each separator storing the number it closes, so
 * "1:234/5" yields 1, 234 and 5.
 */
#include "common/address.hpp"

#include "common/text.hpp"

namespace mx {

Address ParseAddress(std::string_view text) {
    std::string s = TrimRight(text);
    Address a;
    bool saw_colon = false, saw_slash = false, fits = true;
    // Gathers every piece's range test in fits, so one number outside 16 bits leaves well_formed
    // false even when a later separator overwrites that number.
    auto number = [&fits](std::string_view piece) {
        fits = fits && NumberFits16(piece);
        return ReadNumber(piece);
    };
    std::size_t net_start = 0, node_start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ':') {
            a.zone = number(std::string_view(s).substr(0, i));
            net_start = i + 1;
            saw_colon = true;
        } else if (s[i] == '/') {
            a.net = number(std::string_view(s).substr(net_start, i - std::min(i, net_start)));
            node_start = i + 1;
            saw_slash = true;
        }
    }
    // Without a "/" the node is what follows the last ":" (or the whole text).
    if (!saw_slash) node_start = net_start;
    a.node = number(std::string_view(s).substr(std::min(node_start, s.size())));
    a.well_formed = saw_colon && saw_slash && fits;
    return a;
}

}  // namespace mx
