// The caller's line over file descriptors: stdio (a pipe or a pty) and an inherited
// telnet socket. Waits are poll() time-outs, relative and on the monotonic clock.
#include "door/kit/line.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "common/cp437.hpp"
#include "common/terminal.hpp"
#include "door/kit/telnet.hpp"

namespace mx::kit {

namespace {

std::atomic<bool> g_hangup{false};
// Written to by the SIGHUP handler, polled beside the caller: a hang-up that comes while
// a line sleeps in poll ends the sleep, even one that lands just before poll is entered.
int g_hangup_wake[2] = {-1, -1};

// One poll over the descriptors given (-1: left out) and the hang-up wake, for up to
// wait; the flags seen for each descriptor (all 0 on a time-out or a hang-up).
template <std::size_t N>
void WaitReadable(const int (&fds)[N], short (&seen)[N], std::chrono::milliseconds wait) {
    pollfd p[N + 1];
    for (std::size_t i = 0; i < N; ++i) p[i] = {fds[i], POLLIN, 0};
    p[N] = {g_hangup_wake[0], POLLIN, 0};
    const long ms = std::max<long>(0, std::min<long>(wait.count(), 24L * 3600 * 1000));
    const int n = poll(p, N + 1, static_cast<int>(ms));
    for (std::size_t i = 0; i < N; ++i) seen[i] = n > 0 ? p[i].revents : 0;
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
        if (!TrySend(bytes)) lost_ = true;
    }
    // As Send, leaving the carrier to the caller: false when the bytes could not go.
    bool TrySend(std::string_view bytes) {
        if (Lost()) return true;
        return WriteFully(out_fd_, bytes, [this](std::string_view b) { return SendSome(b); });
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
        short seen[1];
        WaitReadable({in_}, seen, wait);
        const short ev = seen[0];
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

    void Start() override {
        telnet_.AskCharacterMode();
        SendTelnetOutput();
    }

    void Read(std::string& out, std::chrono::milliseconds wait) override {
        if (gone_) lost_ = true;
        if (Lost()) return;
        short seen[2];
        WaitReadable({fd_, local_fd_}, seen, wait);
        // The sysop's keys on the local console count as the caller's; a closed console
        // leaves the caller on.
        if (local_fd_ >= 0 && seen[1] &&
            !ReadKeys(local_fd_, out, local_utf8_ ? &local_keys_ : nullptr))
            local_fd_ = -1;
        if (seen[0] == 0) return;
        if (seen[0] & POLLNVAL) {
            lost_ = true;
            return;
        }
        char buf[4096];
        const ssize_t got = recv(fd_, buf, sizeof buf, 0);
        if (got > 0) {
            telnet_.Feed(std::string_view(buf, got), out);
            // The answers to the client's requests go at once. A client already gone
            // shows at the next read, as its end of input would: the keys that came
            // with the request are still the caller's.
            if (const std::string answers = telnet_.TakeOutput(); !TrySend(answers)) gone_ = true;
        } else if (got == 0 || IsLostError(errno) || (errno != EINTR && errno != EAGAIN)) {
            lost_ = true;
        }
    }

    void Write(std::string_view bytes) override {
        telnet_.Send(bytes);
        SendTelnetOutput();
    }

  private:
    ssize_t SendSome(std::string_view b) override {
        return send(fd_, b.data(), b.size(), MSG_NOSIGNAL);
    }
    void SendTelnetOutput() {
        const std::string bytes = telnet_.TakeOutput();
        if (!bytes.empty()) Send(bytes);
    }

    int fd_;
    int local_fd_;
    bool local_utf8_;
    Telnet telnet_;
    bool gone_ = false;  // an answer could not be sent: lost at the next read
    mx::Utf8ToCp437 local_keys_;
};

}  // namespace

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
    const int saved_errno = errno;  // called from a signal handler
    g_hangup = true;
    const char wake = 1;
    // A full pipe (EAGAIN) already holds a wake-up.
    while (g_hangup_wake[1] >= 0 && write(g_hangup_wake[1], &wake, 1) < 0 && errno == EINTR) {
    }
    errno = saved_errno;
}

void PrepareHangupWake() {
    if (g_hangup_wake[0] >= 0) return;
    // Without the pipe a hang-up still ends a wait through EINTR; only the narrow race
    // before poll is entered stays open.
    if (pipe2(g_hangup_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_hangup_wake[0] = g_hangup_wake[1] = -1;
}
bool HangupSeen() {
    return g_hangup;
}

}  // namespace mx::kit
