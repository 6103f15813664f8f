// A temporary directory for one test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <string_view>

namespace mx::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string operator/(std::string_view name) const;
    // Writes a file (bytes as given) under the directory; returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    // Reads a file under the directory; empty when missing.
    std::string Read(std::string_view name) const;
    bool Exists(std::string_view name) const;

  private:
    std::string path_;
};

}  // namespace mx::test
