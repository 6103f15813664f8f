#include "door/kit/telnet.hpp"

#include <libtelnet.h>

#include <cstddef>  // libtelnet.h uses size_t without it
#include <new>

namespace mx::kit {

namespace {

// What the door agrees to; libtelnet refuses the options not listed (DONT / WONT).
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},  // the door echoes, the client must not
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},     // character at a time, both ways
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},  // CP437 and UTF-8 use all 8 bits
    {-1, 0, 0},
};

}  // namespace

Telnet::Telnet() : telnet_(telnet_init(kOptions, &Telnet::OnEvent, 0, this)) {
    if (telnet_ == nullptr) throw std::bad_alloc();
}

Telnet::~Telnet() {
    telnet_free(telnet_);
}

void Telnet::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    auto& t = *static_cast<Telnet*>(self);
    switch (event->type) {
        case TELNET_EV_DATA:
            if (t.data_ != nullptr) t.data_->append(event->data.buffer, event->data.size);
            break;
        case TELNET_EV_SEND:
            t.output_.append(event->data.buffer, event->data.size);
            break;
        default:
            // Negotiation results, subnegotiations and a client's protocol slips: the
            // answers are already in the output, and the door uses no option's data.
            break;
    }
}

void Telnet::AskCharacterMode() {
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
}

void Telnet::Feed(std::string_view raw, std::string& data) {
    data_ = &data;
    // One byte at a time: the parser's recovery from a client's protocol slip depends on
    // where its input ends, so a caller's keys would otherwise depend on how the network
    // split them.
    for (char byte : raw) telnet_recv(telnet_, &byte, 1);
    data_ = nullptr;
}

void Telnet::Send(std::string_view data) {
    telnet_send(telnet_, data.data(), data.size());
}

std::string Telnet::TakeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

}  // namespace mx::kit
