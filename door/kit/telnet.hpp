// The telnet protocol of a caller on a socket, over libtelnet: commands taken out of the
// data (also when split across reads), 0xFF doubled on the way out, and the options
// negotiated so that none is left half-agreed. The door echoes itself and uses all
// eight bits: it offers ECHO on its side, SUPPRESS-GO-AHEAD and BINARY both ways, and
// refuses every other option. Answers follow RFC 1143 (libtelnet's option states): a
// request gets one answer or none, an answer is never answered.
#pragma once

#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace mx::kit {

class Telnet {
  public:
    Telnet();
    ~Telnet();
    Telnet(const Telnet&) = delete;
    Telnet& operator=(const Telnet&) = delete;

    // Character mode asked of the client, as telnet servers ask it: IAC WILL ECHO and
    // IAC WILL SUPPRESS-GO-AHEAD. A client that already agreed (its host negotiated
    // before the door) takes them as answered and says nothing.
    void AskCharacterMode();
    // The client's bytes: data appended to data; answers wait in the output.
    void Feed(std::string_view raw, std::string& data);
    // Data for the client (0xFF doubled) added to the output.
    void Send(std::string_view data);
    // The bytes to send the client, in order: answers, requests and data.
    std::string TakeOutput();

  private:
    static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    telnet_t* telnet_;
    std::string output_;
    std::string* data_ = nullptr;  // where Feed puts data
};

}  // namespace mx::kit
