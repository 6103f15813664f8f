// A temporary directory for one benchmark's files, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace mx::bench {

// Creates a uniquely named directory on construction, builds paths inside it, and deletes the tree
// on destruction.
class BenchDir {
  public:
    explicit BenchDir(std::string_view tag) {
        std::string tmpl = (std::filesystem::temp_directory_path() /
                            ("muralix-" + std::string(tag) + "-bench-XXXXXX"))
                               .string();
        // mkdtemp replaces the X's in place, so tmpl is the real path only afterwards.
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        path_ = tmpl;
    }
    ~BenchDir() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy's destructor would delete the directory under the original.
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace mx::bench
