// "PLAYER.DAT", damaged tail and all: the door's look-up of a new and of a known
// caller, their updates and the goodbye; then the maintenance run's user phase (twit
// countdown, expiry, pack) and the top-twits rebuild over it.
#include <cstddef>
#include <cstdint>

#include "common/files.hpp"
#include "common/pack.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "common/user_file.hpp"
#include "common/wall_files.hpp"
#include "door/visit.hpp"
#include "fuzz/fuzz_support.hpp"
#include "maint/top_twits.hpp"
#include "maint/user_expiry.hpp"
#include "tests/support/fixed_clock.hpp"

namespace {

using namespace mx;

// The records of the caller among the records the door counts (the rounded count).
std::size_t RecordsOf(const std::string& users, const std::string& caller) {
    RecordFile file(users, UserRecord::kSize, RecordFile::Mode::kReadOnly);
    const UserKey key(caller);
    std::size_t found = 0;
    for (std::size_t n = 1; n <= file.RoundedCount(); ++n)
        if (key.Matches(file.Read(n).substr(0, UserRecord::kNameWidth))) ++found;
    file.Close();
    return found;
}

// A visit of the caller: look-up, entry lines, a twit, and the goodbye.
void Visit(const std::string& caller) {
    test::FuzzVisit visit(caller, "Q");
    door::Session& session = *visit.session;
    door::LookUpCaller(session);
    session.OpenLog();
    door::WriteEntryLines(session);
    session.UpdateUser([](UserRecord& user) { user.twit_flag = 'Y'; });
    test::DoorStep([&] { session.NormalExit(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    const std::string bytes = test::Bytes(data, size);
    const std::string users = wall.Write(kUserDatabaseName, bytes);

    // A caller the file holds (the first whole record's name) is found, not added.
    if (bytes.size() >= UserRecord::kSize) {
        const std::string name = TrimRight(UserRecord::Decode(bytes).name);
        if (!Trim(name).empty()) {
            const FixedClock clock(test::FuzzToday());
            const FoundUser found = FindOrCreateUser(users, name, clock);
            MX_FUZZ_CHECK(!found.created && found.number == 1);
        }
    }
    // A visit adds a record only for a caller the file does not hold.
    for (const char* caller :
         {"Jane Doe", "A Caller With A Name Longer Than Thirty-Three Letters"}) {
        const std::size_t before = RecordsOf(users, caller);
        Visit(caller);
        MX_FUZZ_CHECK(RecordsOf(users, caller) == (before == 0 ? 1 : before));
    }

    test::FuzzMaintenance maintenance;
    maint::RunUserPhase(maintenance.run);
    if (maintenance.run.user_marked) {
        // After the pack no record is marked deleted.
        const std::string packed = wall.Read(kUserDatabaseName);
        for (std::size_t at = 0; at + UserRecord::kSize <= packed.size(); at += UserRecord::kSize)
            MX_FUZZ_CHECK(NameKey(UserRecord::Decode(packed.substr(at, UserRecord::kSize)).name) !=
                          kDeletedMark);
    }
    maint::RebuildTopTwits(users, wall / kTopTwitsName, wall / kTopTwitsScratchName);
    return 0;
}
