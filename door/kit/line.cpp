// The caller's line over file descriptors: stdio (a pipe or a pty) and an inherited
// telnet socket. Waits are poll() time-outs, relative and on the monotonic clock.
#include "door/kit/line.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "common/cp437.hpp"
#include "common/terminal.hpp"

namespace mx::kit {

namespace {

std::atomic<bool> g_hangup{false};

// Waits up to wait for fd to become readable; the poll flags seen (0 on time-out).
short WaitReadable(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(wait.count()));
    return n > 0 ? p.revents : 0;
}

// A full buffer on a non-blocking line is a slow caller (a terminal that emulates a
// modem's rate), not a gone one: a gone caller shows as EPIPE or a reset.
constexpr int kWriteStallMs = 60000;

bool WaitWritable(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, kWriteStallMs) > 0 && (p.revents & POLLOUT);
}

// Writes every byte, waiting out a full buffer; false when the caller is gone.
template <typename Send>
bool WriteFully(int fd, std::string_view bytes, Send send_some) {
    while (!bytes.empty()) {
        const ssize_t n = send_some(bytes);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && WaitWritable(fd)) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool IsLostError(int e) {
    return e == EPIPE || e == ECONNRESET || e == ETIMEDOUT || e == EIO || e == EBADF ||
           e == ENOTCONN || e == ESHUTDOWN;
}

// Reads what fd has into out, UTF-8 turned into CP437 when utf8 is given. False at the
// end of input or on a failure (EINTR and EAGAIN are neither).
bool ReadKeys(int fd, std::string& out, mx::Utf8ToCp437* utf8) {
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
        if (utf8 != nullptr)
            utf8->Feed(std::string_view(buf, static_cast<std::size_t>(n)), out);
        else
            out.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// What the stdio and the socket line share: a keyboard that is a terminal in raw mode
// until Restore, the carrier (lost on a failed send, and for every line on SIGHUP),
// and sending every byte.
class DescriptorLine : public Line {
  public:
    ~DescriptorLine() override { terminal_.Restore(); }
    bool Lost() const final { return lost_ || g_hangup; }
    void Restore() final { terminal_.Restore(); }

  protected:
    DescriptorLine(int out_fd, int keyboard_fd) : out_fd_(out_fd) {
        terminal_.MakeRaw(keyboard_fd, mx::RawMode::kFull);
    }
    // One send of what the line takes at once (write or send).
    virtual ssize_t SendSome(std::string_view bytes) = 0;
    // Sends the bytes as they are; the carrier is lost when they cannot go.
    void Send(std::string_view bytes) {
        if (Lost()) return;
        if (!WriteFully(out_fd_, bytes, [this](std::string_view b) { return SendSome(b); }))
            lost_ = true;
    }

    bool lost_ = false;

  private:
    int out_fd_;
    mx::TerminalGuard terminal_;
};

class FdLine final : public DescriptorLine {
  public:
    FdLine(int in_fd, int out_fd, bool utf8)
        : DescriptorLine(out_fd, in_fd), in_(in_fd), out_(out_fd), utf8_(utf8) {}

    void Read(std::string& out, std::chrono::milliseconds wait) override {
        if (Lost()) return;
        const short ev = WaitReadable(in_, wait);
        if (ev == 0) return;
        if ((ev & POLLNVAL) || !ReadKeys(in_, out, utf8_ ? &keys_ : nullptr)) lost_ = true;
    }

    void Write(std::string_view bytes) override {
        if (utf8_)
            Send(mx::Cp437ToUtf8(bytes));
        else
            Send(bytes);
    }

  private:
    ssize_t SendSome(std::string_view b) override { return write(out_, b.data(), b.size()); }

    int in_, out_;
    bool utf8_;
    mx::Utf8ToCp437 keys_;
};

class SocketLine final : public DescriptorLine {
  public:
    SocketLine(int fd, int local_fd, bool local_utf8)
        : DescriptorLine(fd, local_fd), fd_(fd), local_fd_(local_fd), local_utf8_(local_utf8) {}

    void Read(std::string& out, std::chrono::milliseconds wait) override {
        if (Lost()) return;
        pollfd p[2] = {{fd_, POLLIN, 0}, {local_fd_, POLLIN, 0}};
        const int n = poll(p, local_fd_ >= 0 ? 2 : 1, static_cast<int>(wait.count()));
        if (n <= 0) return;
        // The sysop's keys on the local console count as the caller's; a closed console
        // leaves the caller on.
        if (local_fd_ >= 0 && p[1].revents &&
            !ReadKeys(local_fd_, out, local_utf8_ ? &local_keys_ : nullptr))
            local_fd_ = -1;
        if (p[0].revents == 0) return;
        if (p[0].revents & POLLNVAL) {
            lost_ = true;
            return;
        }
        char buf[4096];
        const ssize_t got = recv(fd_, buf, sizeof buf, 0);
        if (got > 0)
            telnet_.Feed(std::string_view(buf, got), out);
        else if (got == 0 || IsLostError(errno) || (errno != EINTR && errno != EAGAIN))
            lost_ = true;
    }

    void Write(std::string_view bytes) override { Send(TelnetFilter::Escape(bytes)); }

  private:
    ssize_t SendSome(std::string_view b) override {
        return send(fd_, b.data(), b.size(), MSG_NOSIGNAL);
    }

    int fd_;
    int local_fd_;
    bool local_utf8_;
    TelnetFilter telnet_;
    mx::Utf8ToCp437 local_keys_;
};

}  // namespace

void TelnetFilter::Feed(std::string_view raw, std::string& out) {
    constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        switch (state_) {
            case State::kData:
                if (b == kIac)
                    state_ = State::kIac;
                else
                    out += c;
                break;
            case State::kIac:
                if (b == kIac) {
                    out += c;
                    state_ = State::kData;
                } else if (b == kSb) {
                    state_ = State::kSub;
                } else if (b >= kWill && b <= kDont) {
                    state_ = State::kOption;
                } else {
                    state_ = State::kData;
                }
                break;
            case State::kOption:
                state_ = State::kData;
                break;
            case State::kSub:
                if (b == kIac) state_ = State::kSubIac;
                break;
            case State::kSubIac:
                state_ = b == kSe ? State::kData : State::kSub;
                break;
        }
    }
}

std::string TelnetFilter::Escape(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (char c : data) {
        out += c;
        if (static_cast<unsigned char>(c) == 255) out += c;
    }
    return out;
}

std::unique_ptr<Line> MakeStdioLine(int in_fd, int out_fd, bool utf8_out) {
    return std::make_unique<FdLine>(in_fd, out_fd, utf8_out);
}

std::unique_ptr<Line> MakeSocketLine(int fd, int local_keys_fd, bool local_utf8) {
    return std::make_unique<SocketLine>(fd, local_keys_fd, local_utf8);
}

bool IsSocket(int fd) {
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool CanCarryCaller(int fd) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return false;
    return isatty(fd) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

void NoteHangup() {
    g_hangup = true;
}
bool HangupSeen() {
    return g_hangup;
}

}  // namespace mx::kit
