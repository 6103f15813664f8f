/*
 * Lays out a new wall directory from the installed starter files and enters it. StartNewWall finds
 * the share directory, has LayOutNewWall do the work and then changes directory, turning an
 * exception into a line on stderr and status 1. LayOutNewWall does its checks before it copies:
 * the sources must be readable and the target names free. The subdirectories come next and the
 * starter files last.
 */
#include "setup/new_wall.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "common/errors.hpp"
#include "common/files.hpp"
#include "common/wall_files.hpp"
#include "common/wall_view.hpp"
#include "setup/config_editor.hpp"

namespace mx::setup {

namespace {

constexpr std::string_view kAlreadyThere =
    "it is already there; a new wall is laid out only where none of its files are "
    "(nothing was copied)";

// Anything at the path, a dangling link included.
bool SomethingAt(const std::string& path) {
    // symlink_status looks at the link itself, not its target. An error other than "not found"
    // gives another type, so a path that cannot be examined counts as taken.
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

}  // namespace

std::string ShareDirectory() {
    // A variable that is set but empty counts as unset.
    if (const char* chosen = std::getenv(kShareDirectoryVariable); chosen && *chosen) {
        return chosen;
    }
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw FileError("read", "/proc/self/exe", error.value());
    // The first parent_path drops the program's name, the second the directory it lies in.
    return (program.parent_path().parent_path() / "share" / "muralix").string();
}

std::vector<StarterFile> StarterFiles(const std::string& share_directory) {
    std::string screens = share_directory + "/screens/";
    std::vector<StarterFile> files{{screens + std::string(kTitleScreenName), kTitleScreenName}};
    for (int number = 1; number <= 5; ++number) {
        std::string_view name = BackdropFor(number).file;
        files.push_back({screens + std::string(name), name});
    }
    for (std::string_view name : {kBadWordListName, kLockoutListName}) {
        files.push_back({share_directory + "/" + std::string(name), name});
    }
    return files;
}

void LayOutNewWall(const std::string& directory, const std::string& share_directory) {
    std::vector<StarterFile> files = StarterFiles(share_directory);
    // A share directory that lacks a file stops the run before the wall holds half a set.
    for (const StarterFile& file : files) {
        // Only reading is tested here; the copy itself comes last.
        if (::access(file.source.c_str(), R_OK) != 0) throw FileError("open", file.source, errno);
    }
    // This can come before the check for existing files: if one is found below, the directory was
    // there already and nothing new has been made.
    MakeDirectory(directory);
    for (const StarterFile& file : files) {
        std::string target = FilePath(directory, file.name);
        // All names are checked before the first copy, so a clash on the last file still leaves
        // the others uncopied.
        if (SomethingAt(target)) throw FileError("create", target, EEXIST, kAlreadyThere);
    }
    // The directories the editor will offer for this wall, made now, so the wall works
    // as soon as its configuration is saved.
    const std::string inside = AbsoluteDirectory(directory) + "/";
    const ConfigRecord paths = LoadDraft(directory).record;
    for (const std::string* path : {&paths.ibbs_path, &paths.data_path, &paths.netmail_path,
                                    &paths.inbound_path, &paths.logs_path}) {
        // Paths outside the new wall are left alone. The slash at the end of inside matters: with
        // "/walls/one/" the path "/walls/one/data" matches, but "/walls/one2/data" does not.
        if (path->starts_with(inside)) MakeDirectory(*path);
    }
    for (const StarterFile& file : files) {
        CopyToNewFile(file.source, FilePath(directory, file.name));
    }
}

int StartNewWall(const std::string& directory) {
    try {
        LayOutNewWall(directory, ShareDirectory());
        // Must follow the layout, because a relative DIR is resolved against the directory the
        // program was started in.
        if (::chdir(directory.c_str()) != 0) throw FileError("enter", directory, errno);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "mx-utils: %s\n", failure.what());
        return 1;
    }
}

}  // namespace mx::setup
