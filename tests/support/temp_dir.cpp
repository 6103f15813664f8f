/*
 * Makes a uniquely named directory under the system's temporary directory and joins the names
 * given to it onto that path. Files pass through in binary mode, so their bytes stay as given; a
 * failed creation or write throws.
 */
#include "tests/support/temp_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mx::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "muralix-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl afterwards holds the real name.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    std::string p = *this / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p);
    return p;
}

std::string TempDir::Read(std::string_view name) const {
    std::ifstream in(*this / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::Exists(std::string_view name) const {
    return std::filesystem::exists(*this / name);
}

}  // namespace mx::test
