// The door's key input below the kit: telnet commands stripped from a socket caller's
// bytes, then the bytes decoded into keys. Bytes arrive in pieces as the network
// splits them; the keys must not depend on where the pieces end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/keys.hpp"
#include "door/kit/line.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using namespace mx;

std::string Strip(std::string_view raw, std::size_t piece) {
    kit::TelnetFilter filter;
    std::string data;
    for (std::size_t at = 0; at < raw.size(); at += piece) filter.Feed(raw.substr(at, piece), data);
    return data;
}

// Keys as the kit takes them: whatever is whole after each piece, the rest at the end
// once no more bytes can come.
std::vector<Key> Decode(std::string_view data, std::size_t piece) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        decoder.Feed(data.substr(at, piece));
        while (auto key = decoder.Next()) keys.push_back(*key);
    }
    while (auto key = decoder.Next(false)) keys.push_back(*key);
    MX_FUZZ_CHECK(!decoder.Waiting());
    return keys;
}

bool Same(const std::vector<Key>& a, const std::vector<Key>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || a[i].text != b[i].text) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw = test::Bytes(data, size);
    const std::string whole = Strip(raw, raw.size() + 1);
    for (std::size_t piece : {1, 2, 3, 7}) MX_FUZZ_CHECK(Strip(raw, piece) == whole);
    // 0xFF doubled on the way out comes back as it was.
    MX_FUZZ_CHECK(Strip(kit::TelnetFilter::Escape(raw), 5) == raw);

    const std::vector<Key> keys = Decode(whole, whole.size() + 1);
    std::size_t text = 0;
    for (const Key& key : keys) {
        MX_FUZZ_CHECK(!key.text.empty());
        text += key.text.size();
    }
    MX_FUZZ_CHECK(text <= whole.size());
    for (std::size_t piece : {1, 2, 5}) MX_FUZZ_CHECK(Same(Decode(whole, piece), keys));
    return 0;
}
