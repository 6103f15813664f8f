// A whole board on disk for the reliability tests: the wall, IBBS, data, netmail and
// inbound directories under one temporary root, both configuration files, and the
// programs run in it (under a still fake clock, optionally with the fault hook set).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "tests/support/records.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::test {

struct BoardOptions {
    int own_node = 2;
    bool coordinator = false;
    int lockout_days = 7;
};

class Board {
  public:
    explicit Board(BoardOptions options = {});

    std::string Dir(std::string_view name) const { return root / std::string(name); }
    // "wall/PLAYER.DAT" and the like.
    std::string Path(std::string_view relative) const { return root / std::string(relative); }
    void Write(std::string_view relative, std::string_view bytes) const;
    std::string Read(std::string_view relative) const { return root.Read(relative); }
    bool Exists(std::string_view relative) const { return root.Exists(relative); }

    TempDir root;
    ConfigRecord config;
};

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string err;
    std::string out;
};

// Runs program with arguments in the board's directory dir ("wall" or "ibbs") at a
// fixed local time. fault_after > 0 sets MURALIX_FAULT_AFTER (fault "kill" or "enospc").
// Standard input is the board's file ".stdin" when there is one, else empty.
// With as_nobody, a run as root drops to the unprivileged account first (so a
// directory without permissions is really closed to it; the board must be its own).
RunResult RunIn(const Board& board, std::string_view dir, const std::vector<std::string>& command,
                unsigned fault_after = 0, std::string_view fault = "kill",
                std::string_view when = "1998-02-15 10:00:00", bool as_nobody = false);

// The account as_nobody runs under when the tests run as root.
inline constexpr unsigned kNobody = 65534;

// In a child about to exec: the program's clock stands still at when
// ("yyyy-mm-dd hh:mm:ss"), waits still measured on the real monotonic clock.
void UseFakeClock(std::string_view when);
// Removes what the fake clock of a program that was killed leaves behind.
void ForgetFakeClockOf(pid_t pid);

// The bytes of each named file, "<absent>" for one that is missing or under 2 bytes
// (absent by the system's own rule).
std::map<std::string, std::string> Snapshot(const Board& board,
                                            const std::vector<std::string>& files);

// The quote records of a file, by text, in order.
std::vector<std::string> QuoteTexts(const std::string& bytes);

QuoteRecord Quote(const std::string& text, const std::string& by = "Jo Smith",
                  const std::string& on = "01-20-1998", char twitted = 'N');

}  // namespace mx::test
