// Fault injection for the crash tests: every step that changes a file passes through
// FaultPoint (or, for a write, FaultWrite) first. Inert unless MURALIX_FAULT_AFTER is set
// in the environment.
//
//   MURALIX_FAULT_AFTER=N   the Nth step is the faulty one (counted from 1 per process)
//   MURALIX_FAULT=kill      (default) the process is killed with SIGKILL before step N,
//                           as a power failure would stop it: steps 1..N-1 are done
//   MURALIX_FAULT=enospc    write steps from the Nth on fail with ENOSPC (the disk
//                           stays full); renames, deletes and truncates still work
//   MURALIX_FAULT=torn      the Nth write step writes the first half of its bytes and
//                           the process is killed inside it; other steps are not counted
//
// A step is a write, a file creation, a rename, a truncation or a delete.
#pragma once

#include <cstddef>
#include <string>

namespace mx {

enum class FaultStep { kWrite, kCreate, kRename, kTruncate, kDelete };

// Counts the step; kills the process or throws FileError(operation, path, ENOSPC) when
// the environment asks for it here. Costs one comparison when no fault is asked for.
void FaultPoint(FaultStep step, const char* operation, const std::string& path);

// A write step of size bytes, counted as FaultPoint counts it. Returns how many of the
// bytes to write: size, or in torn mode at the faulty write its first half, after which
// the caller calls FaultTorn.
std::size_t FaultWrite(const char* operation, const std::string& path, std::size_t size);
// Kills the process in the middle of a torn write.
[[noreturn]] void FaultTorn();

}  // namespace mx
