// The door's key input below the kit: telnet commands taken out of a socket caller's
// bytes (and answered), then the bytes decoded into keys. Bytes arrive in pieces as the
// network splits them; neither the keys nor the answers may depend on where the pieces
// end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/keys.hpp"
#include "door/kit/telnet.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using namespace mx;

struct Stripped {
    std::string data;
    std::string answers;
};

Stripped Strip(std::string_view raw, std::size_t piece) {
    kit::Telnet telnet;
    telnet.AskCharacterMode();
    Stripped out;
    for (std::size_t at = 0; at < raw.size(); at += piece) {
        telnet.Feed(raw.substr(at, piece), out.data);
        out.answers += telnet.TakeOutput();
    }
    return out;
}

// The door's own data as the client gets it, 0xFF doubled.
std::string Sent(std::string_view data) {
    kit::Telnet telnet;
    telnet.Send(data);
    return telnet.TakeOutput();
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
    const Stripped stripped = Strip(raw, raw.size() + 1);
    const std::string& whole = stripped.data;
    for (std::size_t piece : {1, 2, 3, 7}) {
        const Stripped split = Strip(raw, piece);
        MX_FUZZ_CHECK(split.data == whole);
        MX_FUZZ_CHECK(split.answers == stripped.answers);
    }
    // Data sent with 0xFF doubled comes back as it was.
    MX_FUZZ_CHECK(Strip(Sent(raw), 5).data == raw);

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
