/*
 * Counts the file-changing steps of this process against a plan read from the environment at first
 * use, and fails at the chosen one. FaultPoint and FaultWrite share one counter, so writes are
 * numbered in the order they come, whichever of the two is called.
 */
#include "common/fault.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/errors.hpp"

namespace mx {

namespace {

struct FaultPlan {
    unsigned long after = 0;  // 0: no fault asked for
    bool full_disk = false;
    bool torn = false;
    unsigned long steps = 0;  // counted so far
};

FaultPlan ReadPlan() {
    FaultPlan plan;
    const char* after = std::getenv("MURALIX_FAULT_AFTER");
    if (after == nullptr || *after == '\0') return plan;
    plan.after = std::strtoul(after, nullptr, 10);
    const char* kind = std::getenv("MURALIX_FAULT");
    plan.full_disk = kind != nullptr && std::strcmp(kind, "enospc") == 0;
    plan.torn = kind != nullptr && std::strcmp(kind, "torn") == 0;
    return plan;
}

FaultPlan& Plan() {
    static FaultPlan plan = ReadPlan();
    return plan;
}

}  // namespace

// SIGKILL cannot be caught, so no destructor or handler tidies up; the loop keeps the function
// from ever returning.
void FaultTorn() {
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();
}

std::size_t FaultWrite(const char* operation, const std::string& path, std::size_t size) {
    FaultPlan& plan = Plan();
    if (plan.after == 0) return size;
    if (!plan.torn) {
        FaultPoint(FaultStep::kWrite, operation, path);
        return size;
    }
    // For 5 bytes at the faulty step it returns 2; the caller sees the shorter size and calls
    // FaultTorn after writing.
    return ++plan.steps == plan.after ? size / 2 : size;
}

void FaultPoint(FaultStep step, const char* operation, const std::string& path) {
    FaultPlan& plan = Plan();
    if (plan.after == 0) return;
    if (plan.torn) {
        // Killed inside a write here means killed before it wrote anything.
        if (step == FaultStep::kWrite && ++plan.steps == plan.after) FaultTorn();
        return;
    }
    if (plan.full_disk) {
        if (step != FaultStep::kWrite && step != FaultStep::kCreate) return;
        if (++plan.steps >= plan.after) throw FileError(operation, path, ENOSPC);
        return;
    }
    if (++plan.steps >= plan.after) FaultTorn();
}

}  // namespace mx
