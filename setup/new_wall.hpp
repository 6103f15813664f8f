// A new wall directory in one step: the screens and the sample lists copied from the
// installed share directory, then the utility opened there to configure it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mx::setup {

// Names another share directory than the installed one (a build tree, a test's).
inline constexpr const char* kShareDirectoryVariable = "MURALIX_SHARE_DIR";

// Where the screens and sample lists lie: $MURALIX_SHARE_DIR when set, else
// share/muralix beside the program's own bin directory, so /usr/bin/mx-utils reads
// /usr/share/muralix, /opt/muralix/bin/mx-utils /opt/muralix/share/muralix and
// build/bin/mx-utils the build tree's copy.
std::string ShareDirectory();

// A file a new wall starts with: where it lies in the share directory, and its name
// in the wall.
struct StarterFile {
    std::string source;
    std::string_view name;
};
// The six screens, then the bad-word and lockout lists.
std::vector<StarterFile> StarterFiles(const std::string& share_directory);

// Makes directory (not its parents) when it is missing, and in it the IBBS, data,
// netmail, inbound and log directories the configuration editor offers for it, and
// copies the starter files into it. When any of them is already there, in any letter
// case, the first one is named in a FileError and nothing is made or copied.
void LayOutNewWall(const std::string& directory, const std::string& share_directory);

// mx-utils --new-wall DIR: lays DIR out and makes it the current directory. The exit
// status for a failure (reported on stderr), or 0 to go on into the utility.
int StartNewWall(const std::string& directory);

}  // namespace mx::setup
