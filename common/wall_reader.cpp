/*
 * Reads quote records by number: singly through WallReader, or as one batch through
 * ReadNewestQuotes, which counts and reads under the lock and decodes after the lock's scope has
 * ended.
 */
#include "common/wall_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace mx {

WallReader::WallReader(const std::string& path, RecordFile::Mode mode)
    : file_(path, QuoteRecord::kSize, mode), count_(file_.RoundedCount()) {}

QuoteRecord WallReader::Read(std::size_t number) const {
    return QuoteRecord::Decode(file_.Read(number));
}

NewestQuotes ReadNewestQuotes(const std::string& path, std::size_t wanted) {
    NewestQuotes result;
    std::string bytes;
    std::size_t read = 0;
    try {
        RecordFile file(path, QuoteRecord::kSize, RecordFile::Mode::kReadOnly);
        RecordLock lock(file);
        result.count = file.RoundedCount();
        read = std::min(wanted, result.count);
        // With 100 records and 19 wanted this reads 82 to 100; read is at most the count, so the
        // start never falls below 1.
        file.ReadMany(result.count - read + 1, read, bytes);
    } catch (const FileError& failure) {
        if (failure.error_number() != ENOENT) throw;
        return {};  // no wall yet: nothing to show
    }
    result.quotes.reserve(read);
    const std::string_view all(bytes);
    // bytes holds the oldest record first, so it is walked backwards.
    for (std::size_t i = read; i > 0; --i) {
        result.quotes.push_back(
            QuoteRecord::Decode(all.substr((i - 1) * QuoteRecord::kSize, QuoteRecord::kSize)));
    }
    return result;
}

}  // namespace mx
