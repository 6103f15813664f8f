#include "ibbs/wall_merge.hpp"

#include <cstring>

#include "common/records.hpp"

namespace mx::ibbs {

namespace {

std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// a..z become A..Z in all eight bytes at once; every other byte stays.
std::uint64_t UpperWord(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::uint64_t low7 = w & ~kHigh;
    std::uint64_t at_least_a = low7 + kOnes * (0x80 - 'a');
    std::uint64_t above_z = low7 + kOnes * (0x80 - 'z' - 1);
    std::uint64_t lower = at_least_a & ~above_z & ~w & kHigh;
    return w ^ (lower >> 2);
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v * 0x9E3779B97F4A7C15ULL;
    h = (h << 31) | (h >> 33);
    return h * 0xC2B2AE3D27D4EB4FULL;
}

}  // namespace

// Comparing the whole 60-byte field upper-cased is the same as comparing the texts with
// trailing blanks removed: both fields are 60 wide, so they differ in a trailing blank
// exactly when one text is longer than the other.
QuoteTextIndex::Key QuoteTextIndex::MakeKey(std::string_view record) {
    Key key;
    std::size_t n = record.size() < kTextWidth ? record.size() : kTextWidth;
    std::memcpy(key.bytes, record.data(), n);
    std::memset(key.bytes + n, '\0', kTextWidth - n);  // a short record reads as NUL
    std::memset(key.bytes + kTextWidth, ' ', sizeof key.bytes - kTextWidth);
    std::uint64_t h = 0x243F6A8885A308D3ULL;
    for (std::size_t i = 0; i < sizeof key.bytes; i += 8) {
        std::uint64_t w = UpperWord(Load64(key.bytes + i));
        std::memcpy(key.bytes + i, &w, sizeof w);
        h = Mix(h, w);
    }
    key.hash = h ^ (h >> 29);
    return key;
}

void QuoteTextIndex::Reserve(std::size_t count) {
    texts_.reserve(count * 64);
    hashes_.reserve(count);
    while ((mask_ + 1) / 2 < count || slots_.empty()) Grow();
}

std::size_t QuoteTextIndex::Find(const Key& key) const {
    std::size_t at = static_cast<std::size_t>(key.hash) & mask_;
    for (;;) {
        std::uint32_t slot = slots_[at];
        if (slot == 0) return at;
        std::size_t text = slot - 1;
        if (hashes_[text] == key.hash &&
            std::memcmp(texts_.data() + text * 64, key.bytes, 64) == 0) {
            return at;
        }
        at = (at + 1) & mask_;
    }
}

void QuoteTextIndex::Grow() {
    std::size_t capacity = slots_.empty() ? 1024 : slots_.size() * 2;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    for (std::size_t text = 0; text < count_; ++text) {
        std::size_t at = static_cast<std::size_t>(hashes_[text]) & mask_;
        while (slots_[at] != 0) at = (at + 1) & mask_;
        slots_[at] = static_cast<std::uint32_t>(text + 1);
    }
}

bool QuoteTextIndex::Contains(std::string_view record) const {
    if (slots_.empty()) return false;
    return slots_[Find(MakeKey(record))] != 0;
}

bool QuoteTextIndex::Add(std::string_view record) {
    if (slots_.empty() || (count_ + 1) * 2 > slots_.size()) Grow();
    Key key = MakeKey(record);
    std::size_t at = Find(key);
    if (slots_[at] != 0) return false;
    texts_.insert(texts_.end(), key.bytes, key.bytes + 64);
    hashes_.push_back(key.hash);
    slots_[at] = static_cast<std::uint32_t>(++count_);
    return true;
}

WallMerge::WallMerge(const std::string& wall_path) : file_(wall_path, QuoteRecord::kSize) {
    file_.Lock();
    count_ = file_.RoundedCount();
    index_.Reserve(count_ + count_ / 8 + 1024);
    RecordReader reader(file_, count_);
    std::string_view record;
    while (reader.Next(record)) index_.Add(record);
    writer_ = std::make_unique<RecordWriter>(file_, count_ + 1);
}

WallMerge::~WallMerge() {
    try {
        Close();
    } catch (...) {
        // Unwinding already: the failure that brought us here is the one reported.
    }
}

bool WallMerge::Add(std::string_view record) {
    if (!index_.Add(record)) return false;
    writer_->Put(record);
    ++count_;
    return true;
}

void WallMerge::Flush() {
    if (writer_) writer_->Flush();
}

void WallMerge::Close() {
    if (!writer_) return;
    writer_->Flush();
    writer_.reset();
    file_.Close();
}

LockedAppend::LockedAppend(const std::string& path) : file_(path, QuoteRecord::kSize) {
    file_.Lock();
    writer_ = std::make_unique<RecordWriter>(file_, file_.CutCount() + 1);
}

LockedAppend::~LockedAppend() {
    try {
        Close();
    } catch (...) {
        // As above: the failure in progress is the one reported.
    }
}

void LockedAppend::Close() {
    if (!writer_) return;
    writer_->Flush();
    writer_.reset();
    file_.Close();
}

}  // namespace mx::ibbs
