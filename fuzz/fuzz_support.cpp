/*
 * Builds what the fuzz targets run against: one scratch directory per process, the door,
 * maintenance and inter-BBS contexts that work in it, and the record bytes a target writes there.
 * FuzzWall() fills the directory at its first call, and the context constructors and
 * ResetFuzzWall() all go through it. A target resets first and writes its own files afterwards,
 * since a reset deletes them. Dates, names and patterns are fixed, so an input meets the same
 * surroundings each time it is replayed.
 */
#include "fuzz/fuzz_support.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/visit.hpp"

namespace mx::test {

namespace fs = std::filesystem;

void FuzzFailure(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

DateTime FuzzToday() {
    return DateTime{1998, 3, 14, 20, 15, 0};
}

// The zone, net and node are set by hand to agree with own_address, as nothing here derives them
// from the text; change them together.
ConfigRecord FuzzConfig(const std::string& directory) {
    ConfigRecord config = ConfigRecord::Defaults();
    config.own_address = "1:2/3";
    config.route_address = "1:2/1";
    config.own_zone = 1;
    config.own_net = 2;
    config.own_node = 3;
    for (std::string* path : {&config.wall_path, &config.ibbs_path, &config.data_path,
                              &config.netmail_path, &config.inbound_path, &config.logs_path}) {
        *path = directory;
    }
    config.bbs_name = "Fuzz Board";
    config.sysop_name = "Fuzz Sysop";
    config.auto_twit_flag = ConfigRecord::kOn;
    config.multiline_flag = ConfigRecord::kOn;
    config.backdrop_number = 3;
    config.lockout_days = 3;
    return config;
}

namespace {

// Matches one character plus ".SCN"; a screen with a longer name would go at the first reset and
// not come back, as screens are copied only once. The size test comes first, so substr(1) never
// starts past the end.
bool Kept(const std::string& name) {
    return name == kWallConfigName || name == kIbbsConfigName ||
           (name.size() == 5 && name.substr(1) == ".SCN");
}

}  // namespace

const TempDir& FuzzWall() {
    // The static initialiser runs once, and the directory is itself static, so the pointer stays
    // good after the lambda returns.
    static const TempDir* wall = [] {
        static TempDir dir;
        for (const auto& entry : fs::directory_iterator(MURALIX_SOURCE_DIR "/screens")) {
            fs::copy_file(entry.path(), dir / entry.path().filename().string());
        }
        const std::string config = FuzzConfig(dir.path()).Encode();
        dir.Write(kWallConfigName, config);
        dir.Write(kIbbsConfigName, config);
        // The inter-BBS processor keeps its own files in the current directory; any
        // stray relative name lands in the scratch wall too.
        if (chdir(dir.path().c_str()) != 0)
            FuzzFailure("chdir to the scratch wall", __FILE__, __LINE__);
        return &dir;
    }();
    return *wall;
}

// The kept configuration is not rewritten: a target that overwrites it finds its own bytes there
// after the next reset.
void ResetFuzzWall() {
    const TempDir& wall = FuzzWall();
    for (const auto& entry : fs::directory_iterator(wall.path())) {
        if (!Kept(entry.path().filename().string())) fs::remove_all(entry.path());
    }
}

FuzzVisit::FuzzVisit(std::string caller, std::string keys, int graphics)
    : kit(MakeTestKit(std::move(caller), graphics, std::move(keys))) {
    // The configuration is read from disk here, so a target testing its own must write it before
    // constructing the visit.
    session = std::make_unique<door::Session>(*kit, clock, FuzzWall().path());
    door::LoadConfiguration(*session);
}

std::string FuzzUsers() {
    struct User {
        const char* name;
        std::int16_t twits;
        const char* last_date;
        char flag;
    };
    // Against 03-14-1998, only Ann Other's last call lies a full month back.
    constexpr User kUsers[] = {
        {"Jane Doe", 2, "03-13-1998", 'Y'},
        {"Ann Other", 0, "02-14-1998", 'N'},
        {"Bob Twit", 7, "03-01-1998", 'Y'},
        {"Sam Clean", 1, "03-10-1998", 'N'},
    };
    std::string bytes;
    for (const User& u : kUsers) {
        UserRecord user;
        user.name = u.name;
        user.twit_count = u.twits;
        user.first_date = "01-01-1998";
        user.last_date = u.last_date;
        user.last_time = "20:15";
        user.twit_flag = u.flag;
        bytes += user.Encode();
    }
    return bytes;
}

// The run takes its configuration straight from FuzzConfig(), not from the file on the wall. It is
// given the log and console, so both must stay declared before it.
FuzzMaintenance::FuzzMaintenance()
    : log(FuzzWall() / kWallLogName),
      run(FuzzConfig(FuzzWall().path()), DateText(FuzzToday()), log, console.console) {}

namespace {

ConfigRecord IbbsConfig(bool coordinator) {
    ConfigRecord config = FuzzConfig(FuzzWall().path());
    config.coordinator_flag = coordinator ? ConfigRecord::kOn : ConfigRecord::kOff;
    return config;
}

}  // namespace

FuzzIbbsRun::FuzzIbbsRun(bool coordinator)
    : log(FuzzWall() / kIbbsLogName, clock),
      run(IbbsConfig(coordinator), clock, log, screen, step) {
    run.settle_time = {};  // each input's packet is written whole before the job
}

std::string FuzzNodeList() {
    std::string bytes;
    for (std::int16_t node : {3, 4, 5}) {
        bytes += NodeRecord{1, 2, node, "Board " + std::to_string(node)}.Encode();
    }
    return bytes;
}

std::string FuzzQuotes(int count) {
    std::string bytes;
    // The periods differ so that the properties mix: of six lines, 0 and 3 are twitted, 1 and 5
    // are continuations, and 0 and 5 carry the February date.
    for (int i = 0; i < count; ++i) {
        QuoteRecord quote;
        quote.text = "Line " + std::to_string(i) + " of the wall";
        quote.colour = static_cast<std::int16_t>(i % 16);
        quote.posted_by = i % 2 == 0 ? "Ann Other" : "Jane Doe";
        quote.posted_at = "Far Board";
        quote.author_twitted = i % 3 == 0 ? 'Y' : 'N';
        quote.posted_on = i % 5 == 0 ? "02-14-1998" : "03-01-1998";
        quote.continuation = i % 4 == 1 ? 'Y' : 'N';
        bytes += quote.Encode();
    }
    return bytes;
}

std::string ExpectedMerge(std::string_view wall, std::string_view packet) {
    constexpr std::size_t kTextWidth = 60;
    std::set<std::string> texts;
    for (std::size_t at = 0; at + QuoteRecord::kSize <= wall.size(); at += QuoteRecord::kSize)
        texts.insert(Upper(wall.substr(at, kTextWidth)));
    std::string added;
    for (std::size_t at = 0; at + QuoteRecord::kSize <= packet.size(); at += QuoteRecord::kSize) {
        if (texts.insert(Upper(packet.substr(at, kTextWidth))).second)
            added.append(packet.substr(at, QuoteRecord::kSize));
    }
    return added;
}

}  // namespace mx::test
