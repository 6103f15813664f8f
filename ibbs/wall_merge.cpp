#include "ibbs/wall_merge.hpp"

#include <algorithm>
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

namespace {

constexpr std::size_t kTextWidth = 60;

// The text's eight words in upper case: seven whole words, then the last four bytes
// and four blanks.
template <typename Visit>
void ForEachWord(std::string_view record, Visit visit) {
    if (record.size() >= kTextWidth) {
        const auto* p = reinterpret_cast<const unsigned char*>(record.data());
        for (std::size_t i = 0; i < 56; i += 8) visit(UpperWord(Load64(p + i)));
        unsigned char last[8] = {p[56], p[57], p[58], p[59], ' ', ' ', ' ', ' '};
        visit(UpperWord(Load64(last)));
        return;
    }
    unsigned char bytes[64];
    std::memcpy(bytes, record.data(), record.size());
    std::memset(bytes + record.size(), '\0', kTextWidth - record.size());  // read as NUL
    std::memset(bytes + kTextWidth, ' ', sizeof bytes - kTextWidth);
    for (std::size_t i = 0; i < sizeof bytes; i += 8) visit(UpperWord(Load64(bytes + i)));
}

}  // namespace

std::uint64_t TextHash(std::string_view record) {
    std::uint64_t h = 0x243F6A8885A308D3ULL;
    ForEachWord(record, [&h](std::uint64_t w) { h = Mix(h, w); });
    return h ^ (h >> 29);
}

bool SameText(std::string_view a, std::string_view b) {
    std::uint64_t words[8];
    std::size_t i = 0;
    ForEachWord(a, [&](std::uint64_t w) { words[i++] = w; });
    bool same = true;
    i = 0;
    ForEachWord(b, [&](std::uint64_t w) { same = same && words[i++] == w; });
    return same;
}

void QuoteTextIndex::Reserve(std::size_t count) {
    while ((mask_ + 1) / 2 < count || slots_.empty()) Grow();
}

void QuoteTextIndex::Grow() {
    std::vector<std::uint64_t> old;
    old.swap(slots_);
    std::size_t capacity = old.empty() ? 1024 : old.size() * 2;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    shift_ = 32;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    for (std::uint64_t slot : old) {
        if (slot == 0) continue;
        std::size_t at = Home(static_cast<std::uint32_t>(slot >> 32));
        while (slots_[at] != 0) at = (at + 1) & mask_;
        slots_[at] = slot;
    }
}

void QuoteTextIndex::Insert(std::uint64_t hash, std::size_t number) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const std::uint32_t tag = Tag(hash);
    std::size_t at = Home(tag);
    while (slots_[at] != 0) at = (at + 1) & mask_;
    slots_[at] = (static_cast<std::uint64_t>(tag) << 32) | static_cast<std::uint32_t>(number);
    ++count_;
}

void QuoteTextIndex::Prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Home(Tag(hash))]);
}

WallMerge::WallMerge(const std::string& wall_path) : file_(wall_path, QuoteRecord::kSize) {
    file_.Lock();
    count_ = written_ = file_.RoundedCount();
    index_.Reserve(count_ + count_ / 8 + 1024);
    // Every record goes in, repeated texts too: no text needs reading back here. Each
    // slot is fetched from memory some records before it is written, so the waits for
    // memory overlap instead of adding up.
    constexpr std::size_t kChunk = 2048, kAhead = 32;
    std::string chunk;
    std::uint64_t hashes[kAhead];
    std::size_t pending = 0;  // records hashed, not yet inserted
    for (std::size_t first = 1; first <= count_; first += kChunk) {
        const std::size_t n = std::min(kChunk, count_ - first + 1);
        file_.ReadMany(first, n, chunk);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t number = first + i;
            if (pending == kAhead) {
                index_.Insert(hashes[number % kAhead], number - kAhead);
                --pending;
            }
            hashes[number % kAhead] =
                TextHash(std::string_view(chunk).substr(i * QuoteRecord::kSize, kTextWidth));
            index_.Prefetch(hashes[number % kAhead]);
            ++pending;
        }
    }
    for (std::size_t number = count_ - pending + 1; number <= count_; ++number) {
        index_.Insert(hashes[number % kAhead], number);
    }
}

WallMerge::~WallMerge() {
    try {
        Close();
    } catch (...) {
        // Unwinding already: the failure that brought us here is the one reported.
    }
}

std::string_view WallMerge::Record(std::size_t number) {
    if (number > written_) {
        return std::string_view(added_).substr((number - written_ - 1) * QuoteRecord::kSize,
                                               QuoteRecord::kSize);
    }
    file_.ReadMany(number, 1, scratch_);
    return scratch_;
}

bool WallMerge::Add(std::string_view record) {
    const std::uint64_t hash = TextHash(record);
    if (index_.Find(hash, [&](std::size_t n) { return SameText(Record(n), record); }) != 0) {
        return false;
    }
    std::size_t size = added_.size();
    added_.append(record.substr(0, QuoteRecord::kSize));
    added_.resize(size + QuoteRecord::kSize, '\0');
    ++count_;
    index_.Insert(hash, count_);
    if (added_.size() >= (1u << 18)) Flush();
    return true;
}

void WallMerge::Flush() {
    if (added_.empty()) return;
    file_.WriteMany(written_ + 1, added_);
    written_ = count_;
    added_.clear();
}

void WallMerge::Close() {
    if (!open_) return;
    Flush();
    open_ = false;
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
