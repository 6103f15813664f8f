#include "ibbs/wall_merge.hpp"

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "common/quote_text.hpp"
#include "common/records.hpp"
#include "ibbs/packets.hpp"

namespace mx::ibbs {

namespace {
// A large buffer is mapped directly: it comes zeroed, so nothing writes it twice. It is
// placed on huge-page boundaries and asks for huge pages: a first touch of fresh memory
// costs a page fault, and a huge page makes one fault of 512.
constexpr std::size_t kLarge = std::size_t{1} << 20, kHuge = std::size_t{2} << 20;

// The processors this process may run on: more threads than these only take turns.
std::size_t UsableProcessors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<std::size_t>(std::max(CPU_COUNT(&set), 1));
}
}  // namespace

void* MapZeroed(std::size_t bytes, std::size_t& mapped) {
    mapped = 0;
    if (bytes < kLarge) {
        void* at = ::operator new(bytes == 0 ? 1 : bytes);
        std::memset(at, 0, bytes);
        return at;
    }
    const std::size_t length = (bytes + kHuge - 1) / kHuge * kHuge;
    void* at = ::mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    // The boundary inside the mapping; what lies before and after it goes back.
    auto* base = static_cast<unsigned char*>(at);
    const std::size_t skip = (kHuge - reinterpret_cast<std::uintptr_t>(base) % kHuge) % kHuge;
    if (skip != 0) ::munmap(base, skip);
    if (kHuge - skip != 0) ::munmap(base + skip + length, kHuge - skip);
    // No huge-page advice: in a one-shot run the kernel's compaction for the first huge
    // page costs more than the page faults it saves (seen here: 40-55 ms runs).
    mapped = length;
    return base + skip;
}

void UnmapZeroed(void* at, std::size_t mapped) {
    if (mapped != 0) {
        ::munmap(at, mapped);
    } else {
        ::operator delete(at);
    }
}

void QuoteTextIndex::Reserve(std::size_t count) {
    if (!slots_.empty() && slots_.size() / 2 >= count) return;
    std::size_t capacity = slots_.empty() ? 1024 : slots_.size();
    while (capacity / 2 < count) capacity *= 2;
    Grow(capacity);
}

void QuoteTextIndex::Grow(std::size_t capacity) {
    int bits = 0;
    while ((std::size_t{1} << bits) < capacity) ++bits;
    // The record numbers take as many bits as the places; the tag keeps at least one.
    if (bits > 31) throw std::length_error("too many records to index");
    ZeroedArray<std::uint32_t>(capacity).Swap(slots_);
    bits_ = bits;
    mask_ = capacity - 1;
    // The tags are cut to the table's width, so the slots are placed again from their
    // texts' hashes.
    if (count_ == 0) return;
    const WordBuffer hashes = hashes_of_(count_);
    for (std::size_t n = 1; n <= count_; ++n) Place(hashes[n - 1], n);
}

void QuoteTextIndex::Place(std::uint64_t hash, std::size_t number) {
    std::size_t at = Home(hash);
    while (slots_[at] != 0) at = (at + 1) & mask_;
    slots_[at] = (Tag(hash) << bits_) | static_cast<std::uint32_t>(number);
}

void QuoteTextIndex::Insert(std::uint64_t hash, std::size_t number) {
    if ((count_ + 1) * 2 > slots_.size()) Grow(slots_.empty() ? 1024 : slots_.size() * 2);
    Place(hash, number);
    ++count_;
}

void QuoteTextIndex::InsertAll(WordBuffer hashes) {
    Reserve(count_ + hashes.size());
    // One counting-sort pass by the top bits of each hash (those of its home) puts the
    // slots of one stretch of the table together; each stretch is then filled while it
    // is in cache. Each hash keeps its top half, and its record number below.
    constexpr int kBucketBits = 10;
    std::vector<std::uint32_t> starts((std::size_t{1} << kBucketBits) + 1, 0);
    auto bucket = [](std::uint64_t entry) { return entry >> (64 - kBucketBits); };
    WordBuffer& entries = hashes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = (entries[i] & 0xFFFFFFFF00000000ULL) | (count_ + i + 1);
        ++starts[bucket(entries[i]) + 1];
    }
    for (std::size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    // Sorted in place (each entry swapped straight to the next free place of its
    // stretch): a second buffer would be fresh memory, paid for page by page.
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
        while (next[b] < starts[b + 1]) {
            std::uint64_t entry = entries[next[b]];
            for (std::size_t to = bucket(entry); to != b; to = bucket(entry)) {
                std::swap(entry, entries[next[to]++]);
            }
            entries[next[b]++] = entry;
        }
    }
    for (std::uint64_t entry : entries) Place(entry, entry & 0xFFFFFFFFULL);
    count_ += entries.size();
}

void PieceTexts::Take(std::string_view records) {
    records_ = records;
    const std::size_t count = records.size() / QuoteRecord::kSize;
    if (count >= 0xFFFFFFFF) throw std::length_error("too many records in one piece");
    std::size_t capacity = 16;
    shift_ = 60;
    while (capacity < 2 * count) {
        capacity *= 2;
        --shift_;
    }
    std::size_t bits = 4096;
    while (bits < 32 * count) bits *= 2;
    auto fresh = [](auto& table, std::size_t size) {
        if (table.capacity() >= size) return;
        table.reserve(size);
        PopulateForWriting(table.data(), size * sizeof(table[0]));
    };
    fresh(slots_, capacity);
    fresh(first_, count);
    fresh(sieve_, bits / 64);
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    held_.assign(count, false);
    first_.resize(count);
    sieve_.assign(bits / 64, 0);
    sieve_mask_ = bits - 1;
    constexpr std::size_t kBatch = 16;
    std::uint64_t hashes[kBatch];
    for (std::size_t i = 0; i < count; ++i) {
        // Hashed a batch ahead, their slots asked for before they are wanted; the sieve
        // takes them in the same pass, while the records are in cache.
        if (i % kBatch == 0) {
            for (std::size_t j = i; j < std::min(count, i + kBatch); ++j) {
                const std::string_view record = Record(j);
                const std::size_t bit = TextPrefixHash(record) & sieve_mask_;
                sieve_[bit / 64] |= std::uint64_t{1} << (bit % 64);
                hashes[j - i] = TextHash(record);
                __builtin_prefetch(slots_.data() + Home(hashes[j - i]));
            }
        }
        const std::string_view record = Record(i);
        const std::uint64_t hash = hashes[i % kBatch];
        std::size_t at = Home(hash);
        for (; slots_[at] != 0; at = (at + 1) & mask_) {
            const std::uint64_t slot = slots_[at];
            if (Key(slot) == Key(hash) && SameText(Record((slot & 0xFFFFFFFF) - 1), record)) break;
        }
        // A text met before keeps its first record; later ones are found through it.
        if (slots_[at] == 0) slots_[at] = Key(hash) | (i + 1);
        first_[i] = static_cast<std::uint32_t>((slots_[at] & 0xFFFFFFFF) - 1);
    }
}

std::size_t PieceTexts::FirstOf(std::string_view record) const {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(record.data()),
                         start = reinterpret_cast<std::uintptr_t>(records_.data());
    if (at >= start && at < start + records_.size() && (at - start) % QuoteRecord::kSize == 0 &&
        record.size() == QuoteRecord::kSize) {
        return first_[(at - start) / QuoteRecord::kSize];
    }
    return Find(record, TextHash(record));
}

std::size_t PieceTexts::Find(std::string_view record, std::uint64_t hash) const {
    if (slots_.empty()) return kNone;
    for (std::size_t at = Home(hash);; at = (at + 1) & mask_) {
        const std::uint64_t slot = slots_[at];
        if (slot == 0) return kNone;
        const std::size_t first = (slot & 0xFFFFFFFF) - 1;
        if (Key(slot) == Key(hash) && SameText(Record(first), record)) return first;
    }
}

void PieceTexts::MarkHeld(std::string_view records) {
    std::vector<std::uint32_t> found;
    Collect(records, found);
    for (std::uint32_t first : found) held_[first] = true;
}

void PieceTexts::Collect(std::string_view records, std::vector<std::uint32_t>& found) const {
    if (slots_.empty()) return;
    // Through the sieve first; the records that pass are hashed whole in batches, their
    // slots asked for ahead, so the probes find them in cache.
    constexpr std::size_t kBatch = 16;
    std::string_view passed[kBatch];
    std::uint64_t hashes[kBatch];
    std::size_t n = 0;
    auto probe = [&] {
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t first = Find(passed[j], hashes[j]);
            if (first != kNone) found.push_back(static_cast<std::uint32_t>(first));
        }
        n = 0;
    };
    // The sieve's word for a record is asked for a few records before it is tested: the
    // sieve does not stay in cache beside the wall streaming through, and misses that
    // wait in turn cost more than the hashing.
    const std::size_t count = records.size() / QuoteRecord::kSize;
    constexpr std::size_t kAhead = 16;
    std::size_t bits[kAhead];
    auto ask = [&](std::size_t i) {
        const std::size_t bit =
            TextPrefixHash(records.substr(i * QuoteRecord::kSize)) & sieve_mask_;
        __builtin_prefetch(sieve_.data() + bit / 64);
        bits[i % kAhead] = bit;
    };
    for (std::size_t i = 0; i < std::min(kAhead, count); ++i) ask(i);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = bits[i % kAhead];
        if (i + kAhead < count) ask(i + kAhead);
        if ((sieve_[bit / 64] >> (bit % 64) & 1) == 0) continue;
        const std::string_view record = records.substr(i * QuoteRecord::kSize, QuoteRecord::kSize);
        passed[n] = record;
        hashes[n] = TextHash(record);
        __builtin_prefetch(slots_.data() + Home(hashes[n]));
        if (++n == kBatch) probe();
    }
    probe();
}

namespace {
// Pending records are written in appends of about this size: large enough that the calls
// cost little beside the copying, small enough that the buffer's fresh pages do too.
constexpr std::size_t kAppendBytes = std::size_t{256} << 10;
}  // namespace

IndexedQuotes::IndexedQuotes(const std::string& path, bool indexed)
    : file_(path, QuoteRecord::kSize),
      index_([this](std::size_t n) { return HashesOf(n); }),
      indexed_(indexed) {
    file_.Lock();
    count_ = written_ = file_.CutPartRecord();
    if (!indexed_) return;
    opened_ = std::make_unique<RecordWindows>(file_, count_);
    index_.Reserve(count_ + count_ / 8 + 1024);
    // Every record goes in, repeated texts too: no text needs reading back here.
    index_.InsertAll(HashesOf(count_));
}

void IndexedQuotes::Reserve(std::size_t more) {
    if (indexed_) index_.Reserve(count_ + more);
    // Room for one append's worth: grown a doubling at a time, the buffer would be
    // copied and touched afresh at every step.
    const std::size_t bytes =
        std::min(more, kAppendBytes / QuoteRecord::kSize + 1) * QuoteRecord::kSize;
    if (pending_.capacity() < bytes) {
        pending_.reserve(bytes);
        PopulateForWriting(pending_.data(), pending_.capacity());
    }
}

WordBuffer IndexedQuotes::HashesOf(std::size_t count) {
    // Read in order through a buffer: a pass over the whole file maps none of it.
    WordBuffer hashes(count);
    RecordReader reader(file_, std::min(count, written_));
    std::string_view record;
    std::size_t n = 0;
    while (reader.Next(record)) hashes[n++] = TextHash(record);
    for (; n < count; ++n) hashes[n] = TextHash(Record(n + 1));
    return hashes;
}

std::string_view IndexedQuotes::Record(std::size_t number) {
    if (number > written_) {
        return std::string_view(pending_).substr((number - written_ - 1) * QuoteRecord::kSize,
                                                 QuoteRecord::kSize);
    }
    if (number <= opened_->count()) return opened_->Record(number);
    file_.ReadMany(number, 1, scratch_);  // written by this merge
    return scratch_;
}

bool IndexedQuotes::Holds(std::string_view record, std::uint64_t hash) {
    return index_.Find(hash, [&](std::size_t n) { return SameText(Record(n), record); }) != 0;
}

void IndexedQuotes::Append(std::string_view record, std::uint64_t hash) {
    const std::size_t size = pending_.size();
    pending_.append(record.substr(0, QuoteRecord::kSize));
    pending_.resize(size + QuoteRecord::kSize, '\0');
    ++count_;
    if (indexed_) index_.Insert(hash, count_);
}

void IndexedQuotes::Flush() {
    if (pending_.empty()) return;
    file_.WriteMany(written_ + 1, pending_);
    written_ = count_;
    pending_.clear();
}

void IndexedQuotes::Abandon() {
    pending_.clear();
    count_ = written_;
    opened_.reset();
    file_.Close();
}

void IndexedQuotes::Close() {
    Flush();
    opened_.reset();
    file_.Close();
}

WallMerge::WallMerge(const std::string& wall_path, const std::string& queue_path,
                     WallReading reading)
    : wall_(wall_path, reading == WallReading::kIndexed), reading_(reading) {
    if (!queue_path.empty()) queue_ = std::make_unique<IndexedQuotes>(queue_path);
}

WallMerge::~WallMerge() {
    try {
        Close();
    } catch (...) {
        // Unwinding already: the failure that brought us here is the one reported.
    }
}

void WallMerge::Reserve(std::size_t more) {
    wall_.Reserve(more);
    if (queue_) queue_->Reserve(more);
}

void WallMerge::CheckSource() {
    if (!source_ || !source_->cut()) return;
    open_ = false;
    if (queue_) queue_->Abandon();
    wall_.Abandon();
    source_->ThrowIfCut();
}

void WallMerge::Prepare(std::string_view records, std::shared_ptr<const CutWatch> source) {
    // The records still pending came from the source before: checked before it goes.
    CheckSource();
    source_ = std::move(source);
    PrepareTexts(records);
}

void WallMerge::PrepareTexts(std::string_view records) {
    if (reading_ == WallReading::kIndexed) return;
    piece_.Take(records);
    // A large wall is read in parts side by side: one part's hashing runs while another
    // part is being read. What each part finds is marked once all are done.
    constexpr std::size_t kPartRecords = 16384, kMostParts = 8;
    const std::size_t on_file = wall_.written();
    static const std::size_t most = std::min(kMostParts, UsableProcessors());
    const std::size_t parts = std::clamp<std::size_t>(on_file / kPartRecords, 1, most);
    // Their buffers are made here: a thread's first allocation would set up an arena.
    std::vector<std::vector<std::uint32_t>> found(parts);
    std::vector<std::string> runs(parts);
    for (std::size_t part = 0; part < parts; ++part) {
        found[part].reserve(records.size() / QuoteRecord::kSize);
        runs[part].reserve(std::size_t{128} << 10);
    }
    std::vector<std::exception_ptr> failed(parts);
    auto pass = [&](std::size_t part) {
        try {
            const std::size_t first = on_file * part / parts + 1,
                              last = on_file * (part + 1) / parts;
            wall_.ForEachWrittenRun(first, last, runs[part], [&](std::string_view on_wall) {
                piece_.Collect(on_wall, found[part]);
            });
        } catch (...) {
            failed[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(pass, part);
    } catch (const std::system_error&) {
        // No thread to be had (a tight address space): the parts left run here.
    }
    pass(0);
    for (std::size_t part = helpers.size() + 1; part < parts; ++part) pass(part);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failed) {
        if (failure) std::rethrow_exception(failure);
    }
    for (const std::vector<std::uint32_t>& part : found) {
        for (std::uint32_t first : part) piece_.Hold(first);
    }
    piece_.MarkHeld(wall_.pending());
}

bool WallMerge::Add(std::string_view record) {
    // A streamed wall with no queue finds the record by its place in the piece: the
    // hash is wanted only by an index.
    const bool hashed = reading_ == WallReading::kIndexed || queue_ != nullptr;
    std::uint64_t hash = hashed ? TextHash(record) : 0;
    if (reading_ == WallReading::kIndexed) {
        if (wall_.Holds(record, hash)) return false;
    } else {
        std::size_t first = piece_.FirstOf(record);
        if (first == PieceTexts::kNone) {
            lone_.assign(record.substr(0, QuoteRecord::kSize));
            lone_.resize(QuoteRecord::kSize, '\0');
            PrepareTexts(lone_);
            if (!hashed) hash = TextHash(record);
            first = piece_.Find(record, hash);
        }
        // Held by the wall, or added from an earlier record of the piece.
        if (piece_.held(first)) return false;
        piece_.Hold(first);
    }
    wall_.Append(record, hash);
    if (queue_ && !queue_->Holds(record, hash)) queue_->Append(record, hash);
    if (wall_.pending_bytes() >= kAppendBytes) Flush();
    return true;
}

void WallMerge::Flush() {
    CheckSource();
    if (queue_) queue_->Flush();
    wall_.Flush();
}

void WallMerge::Close() {
    if (!open_) return;
    Flush();
    open_ = false;
    if (queue_) queue_->Close();
    wall_.Close();
}

}  // namespace mx::ibbs
