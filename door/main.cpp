// The door program: the kit reads the command line and the drop file, then the visit
// runs in the current directory (the wall directory) until the kit ends it.
#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <memory>

#include "common/clock.hpp"
#include "common/errors.hpp"
#include "common/wall_files.hpp"
#include "door/kit/kit.hpp"
#include "door/session.hpp"
#include "door/visit.hpp"

namespace {

// A start-up failure has no caller session yet: it goes to the screen the door was
// started on (stdout), and to stderr as well when that is a different place, so the
// BBS's or the sysop's error log gets it too.
void ReportStartFailure(const std::string& message) {
    std::cout << message << "\r\n" << std::flush;
    struct stat out {
    }, err{};
    bool same = fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
                out.st_ino == err.st_ino;
    if (!same) std::cerr << message << "\n" << std::flush;
}

// What the caller is told of a failure: a file the door could not use is named by its
// bare name and the reason; the sysop gets the whole path in the log and on stderr.
std::string CallerMessage(const std::exception& failure) {
    if (const auto* file = dynamic_cast<const mx::FileError*>(&failure)) {
        const std::string& path = file->path();
        const std::string name = path.substr(path.find_last_of('/') + 1);
        std::string text = "MURALIX cannot use " + name;
        if (file->error_number() != 0)
            text += std::string(": ") + std::strerror(file->error_number());
        return text + ". Please tell the Sysop.";
    }
    return failure.what();
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<mx::kit::Kit> k;
    try {
        k = mx::kit::StartKit(argc, argv,
                              {"MURALIX", MURALIX_VERSION, std::string(mx::kKitLogName)});
    } catch (const mx::kit::KitError& e) {
        if (e.status() == 0) {
            std::cout << e.what() << "\n";
        } else if (e.status() == mx::kit::kExitCommandLine) {
            // For whoever typed it, not for a caller: nothing has started yet.
            std::cerr << "muralix: " << e.what() << "\n";
        } else {
            ReportStartFailure(e.what());
        }
        return e.status();
    }
    mx::SystemClock clock;
    // The sysop's diagnostics: the kit's log and stderr, never the caller's screen.
    auto diagnose = [&k](const std::string& line) {
        k->log().Write("MURALIX: " + line);
        std::cerr << "muralix: " << line << "\n" << std::flush;
    };
    try {
        mx::door::RunVisit(*k, clock, ".", diagnose);
    } catch (const mx::kit::DoorExit& e) {
        k->Restore();
        return e.status;
    } catch (const std::exception& e) {
        // The one way out on failure: the caller is told, the sysop finds it in the kit's
        // log, and the BBS sees a non-zero status.
        diagnose(e.what());
        try {
            k->SetColour(15, 0);
            k->SendLine("");
            k->SendLine(CallerMessage(e));
            k->DelayTicks(36);
        } catch (const mx::kit::DoorExit&) {
        }
        k->Restore();
        return 1;
    }
    k->Restore();
    return 0;
}
