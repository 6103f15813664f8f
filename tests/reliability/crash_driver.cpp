// Runs one of the shared multi-step file operations on its own, as the crash tests
// need them: the real code path, in a process the fault hook can kill at any step.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/config.hpp"
#include "common/files.hpp"
#include "common/pack.hpp"
#include "common/records.hpp"
#include "common/wall_files.hpp"
#include "maint/top_twits.hpp"
#include "maint/user_expiry.hpp"
#include "setup/reset.hpp"

// Maps the first argument to one library call on the wall directory given second, and turns the
// outcome into an exit status: 0 when the call returns, 1 when it throws a std::exception, 2 for a
// bad command line. The crash tests raise the fault step until a run exits 0, so a failed
// operation must not end that way.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: mx-crash-driver pack|cleanup|toptwits|reset|configsave WALL-DIR\n",
                   stderr);
        return 2;
    }
    const std::string_view op = argv[1];
    const std::string wall = argv[2];
    try {
        if (op == "pack") {
            // The last argument locates the posted-by field, where the crash test's fixture puts
            // "<DELETED>" in records 1, 4 and 7 of nine.
            mx::PackDatabase(mx::FilePath(wall, mx::kQuoteDatabaseName),
                             mx::FilePath(wall, mx::kQuotePackName), mx::QuoteRecord::kSize,
                             {mx::QuoteRecord::kPostedByOffset, mx::QuoteRecord::kPostedByWidth});
        } else if (op == "cleanup") {
            mx::maint::CleanUpCountdown(mx::FilePath(wall, mx::kCountdownName),
                                        mx::FilePath(wall, mx::kCountdownScratchName));
        } else if (op == "toptwits") {
            mx::maint::RebuildTopTwits(mx::FilePath(wall, mx::kUserDatabaseName),
                                       mx::FilePath(wall, mx::kTopTwitsName),
                                       mx::FilePath(wall, mx::kTopTwitsScratchName));
        } else if (op == "reset") {
            mx::SystemClock clock;
            mx::setup::ResetWall(wall, clock);
        } else if (op == "configsave") {
            mx::ConfigRecord config = mx::LoadConfig(mx::FilePath(wall, mx::kWallConfigName));
            // Fixed values make a rerun after a kill write the same settings; the other fields
            // keep what was loaded.
            config.bbs_name = "Saved Again BBS";
            config.lockout_days = 9;
            mx::WriteConfigFiles(config, wall);
        } else {
            std::fprintf(stderr, "mx-crash-driver: unknown operation %s\n", argv[1]);
            return 2;
        }
    } catch (const std::exception& failure) {
        // The full-disk test searches this text for the path and the system's reason, so what() is
        // passed on whole.
        std::fprintf(stderr, "mx-crash-driver: %s\n", failure.what());
        return 1;
    }
    return 0;
}
