// A wall directory for maintenance tests: configuration, quotes and users written as
// records, and read back.
#pragma once

#include <string>
#include <vector>

#include "common/records.hpp"
#include "tests/support/records.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::maint::test {

// Builds a quote in which only the text, date and author vary; the fixed colour and board keep
// records from different calls comparable.
inline QuoteRecord Quote(const std::string& text, const std::string& posted_on,
                         const std::string& by = "Jo Smith") {
    QuoteRecord q;
    q.text = text;
    q.colour = 11;
    q.posted_by = by;
    q.posted_at = "Test BBS";
    q.posted_on = posted_on;
    return q;
}

using mx::test::Bytes;
using mx::test::Records;
using mx::test::User;

// A wall directory whose configuration puts data files and the log in itself.
class Wall {
  public:
    // Members are constructed before the body runs, so dir is ready here although it is declared
    // last.
    explicit Wall(int lockout_days = 7) { WriteConfig(dir.path(), dir.path(), lockout_days); }

    // The configuration always goes into this object's own directory, whatever paths it names. A
    // test can therefore call this again to point the wall path elsewhere and still find the file
    // through Path.
    void WriteConfig(const std::string& wall_path, const std::string& logs_path,
                     int lockout_days) const {
        ConfigRecord config = ConfigRecord::Defaults();
        config.wall_path = wall_path;
        config.logs_path = logs_path;
        config.lockout_days = static_cast<std::int16_t>(lockout_days);
        dir.Write("MURALIX.CFG", config.Encode());
    }
    void Quotes(const std::vector<QuoteRecord>& quotes) const {
        dir.Write("MURALIX.DAT", Bytes(quotes));
    }
    void Users(const std::vector<UserRecord>& users) const {
        dir.Write("PLAYER.DAT", Bytes(users));
    }
    // Shares its name with the writer above: called with a vector it writes the database, called
    // without arguments it decodes what is there now.
    std::vector<QuoteRecord> Quotes() const {
        return Records<QuoteRecord>(dir.Read("MURALIX.DAT"));
    }
    std::vector<UserRecord> Users() const { return Records<UserRecord>(dir.Read("PLAYER.DAT")); }
    std::vector<TwitCountdownRecord> Countdown() const {
        return Records<TwitCountdownRecord>(dir.Read("MX-MAINT.TWC"));
    }
    std::vector<TopTwitRecord> TopTwits() const {
        return Records<TopTwitRecord>(dir.Read("MURALIX.TTT"));
    }
    std::string Path(const std::string& name) const { return dir / name; }

    // Public so that tests can reach files that have no helper here, such as the log, and compare
    // raw bytes.
    mx::test::TempDir dir;
};

}  // namespace mx::maint::test
