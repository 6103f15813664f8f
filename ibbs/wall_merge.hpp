// Merging received quotes into the wall database: a quote whose text the wall already
// has is a duplicate. A job that merges many packets into one wall indexes the wall's
// texts once and the index grows with every record added. A job that merges one packet
// indexes the packet's texts instead, a piece at a time, and tests each wall record
// against them in one sequential pass: its memory follows the piece, not the wall.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files.hpp"
#include "common/quote_text.hpp"
#include "common/records.hpp"

namespace mx::ibbs {

// Fresh zeroed memory for the index. Large blocks are mapped asking for huge pages, so a
// block of megabytes costs a few page faults instead of a thousand.
void* MapZeroed(std::size_t bytes, std::size_t& mapped);
void UnmapZeroed(void* at, std::size_t mapped);

// A zeroed array of count values.
template <typename T>
class ZeroedArray {
  public:
    ZeroedArray() = default;
    explicit ZeroedArray(std::size_t count) : size_(count) {
        items_ = static_cast<T*>(MapZeroed(count * sizeof(T), mapped_));
    }
    ~ZeroedArray() { UnmapZeroed(items_, mapped_); }
    ZeroedArray(ZeroedArray&& other) noexcept { Swap(other); }
    ZeroedArray& operator=(ZeroedArray&& other) noexcept {
        Swap(other);
        return *this;
    }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return items_[i]; }
    T operator[](std::size_t i) const { return items_[i]; }
    T* begin() { return items_; }
    const T* begin() const { return items_; }
    T* end() { return items_ + size_; }
    const T* end() const { return items_ + size_; }
    void Swap(ZeroedArray& other) noexcept {
        std::swap(items_, other.items_);
        std::swap(size_, other.size_);
        std::swap(mapped_, other.mapped_);
    }

  private:
    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped; 0 when the items came from the heap
};
using WordBuffer = ZeroedArray<std::uint64_t>;

// The record numbers of a file's quotes by the hash of their texts. It holds no texts:
// a hash that matches is confirmed on the record itself, so the answer is exact.
class QuoteTextIndex {
  public:
    // The hashes of records 1 to count's texts, in order, for when the table grows.
    using HashesOf = std::function<ZeroedArray<std::uint64_t>(std::size_t count)>;
    explicit QuoteTextIndex(HashesOf hashes_of) : hashes_of_(std::move(hashes_of)) {}

    void Reserve(std::size_t count);
    // Adds record number (from 1) with the text's hash.
    void Insert(std::uint64_t hash, std::size_t number);
    // Adds the records after those in the index, one per hash, in order. The slots are
    // filled in the order of their places in the table, so the writes walk through
    // memory instead of jumping about in it.
    void InsertAll(WordBuffer hashes);
    // The first record number whose hash matches and for which same(number) holds, or 0.
    template <typename Same>
    std::size_t Find(std::uint64_t hash, Same same) const {
        if (slots_.empty()) return 0;
        const std::uint32_t tag = Tag(hash);
        for (std::size_t at = Home(hash);; at = (at + 1) & mask_) {
            const std::uint32_t slot = slots_[at];
            if (slot == 0) return 0;
            if ((slot >> bits_) == tag) {
                const std::size_t number = slot & mask_;
                if (same(number)) return number;
            }
        }
    }

  private:
    void Grow(std::size_t capacity);
    void Place(std::uint64_t hash, std::size_t number);
    // A slot holds the hash tag (high bits) and the record number (low bits, as many as
    // place a slot in the table); 0 is empty. The place comes from the hash's top bits,
    // the tag from those below them.
    std::size_t Home(std::uint64_t hash) const {
        return static_cast<std::size_t>(hash >> (64 - bits_));
    }
    std::uint32_t Tag(std::uint64_t hash) const {
        return static_cast<std::uint32_t>(hash >> 32) & ((std::uint32_t{1} << (32 - bits_)) - 1);
    }

    HashesOf hashes_of_;
    ZeroedArray<std::uint32_t> slots_;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
    int bits_ = 0;
};

// The distinct texts of a piece of a packet, each marked once the wall holds it. The
// piece's bytes are not copied: they must outlive its use.
class PieceTexts {
  public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Takes the whole records of a piece in place of the last one.
    void Take(std::string_view records);
    // The first record of the piece with the record's text, or kNone. A record of the
    // piece itself (its bytes where Take saw them) is known by its place.
    std::size_t Find(std::string_view record, std::uint64_t hash) const;
    std::size_t FirstOf(std::string_view record) const;
    // Marks the piece's texts that these whole records (of the wall) have as held.
    void MarkHeld(std::string_view records);
    // The same without marking: the first records found are added to found. Only reads
    // the piece, so passes over parts of the wall may run side by side.
    void Collect(std::string_view records, std::vector<std::uint32_t>& found) const;
    bool held(std::size_t first) const { return held_[first]; }
    void Hold(std::size_t first) { held_[first] = true; }

  private:
    std::string_view Record(std::size_t i) const {
        return records_.substr(i * QuoteRecord::kSize, QuoteRecord::kSize);
    }
    // A slot holds the text's hash in its high half and 1 + its first record in the low
    // half (0 is empty): a probe that misses reads nothing but the slot.
    static std::uint64_t Key(std::uint64_t hash) { return hash & 0xFFFFFFFF00000000ULL; }
    // The place from the hash mixed once more: texts that differ in a digit or two
    // leave the low bits of their hashes alike, and alike places make long probes.
    std::size_t Home(std::uint64_t hash) const {
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    std::string_view records_;
    std::vector<std::uint64_t> slots_;
    std::vector<bool> held_;
    std::vector<std::uint32_t> first_;  // of each record, the first with its text
    // A bit for each prefix hash of the piece's texts: most wall records miss it and
    // are never hashed whole.
    std::vector<std::uint64_t> sieve_;
    std::size_t sieve_mask_ = 0;
    std::size_t mask_ = 0;
    int shift_ = 64;
};

// A file of quote records held under its lock while records are appended after its last
// whole record, with the index of its texts when it is to be searched.
class IndexedQuotes {
  public:
    // Opens the file (creating it), takes its lock, cuts a part record off its end (a
    // write stopped in the middle: the whole record is still where it came from) and,
    // when indexed, indexes the texts of its records, read once in large pieces.
    explicit IndexedQuotes(const std::string& path, bool indexed = true);
    IndexedQuotes(const IndexedQuotes&) = delete;
    IndexedQuotes& operator=(const IndexedQuotes&) = delete;

    std::size_t count() const { return count_; }
    void Reserve(std::size_t more);
    bool Holds(std::string_view record, std::uint64_t hash);
    // Adds the record (written at the next Flush).
    void Append(std::string_view record, std::uint64_t hash);
    std::size_t pending_bytes() const { return pending_.size(); }
    // Records first..last of those on the file, in runs read into run; safe beside
    // other such passes.
    template <typename Visit>
    void ForEachWrittenRun(std::size_t first, std::size_t last, std::string& run,
                           Visit visit) const {
        // Runs small enough to stay in cache between the read and the hashing.
        constexpr std::size_t kRun = (std::size_t{128} << 10) / QuoteRecord::kSize;
        for (std::size_t n = first; n <= last; n += kRun) {
            const std::size_t got = file_.ReadMany(n, std::min(kRun, last + 1 - n), run);
            visit(std::string_view(run).substr(0, got / QuoteRecord::kSize * QuoteRecord::kSize));
        }
    }
    std::size_t written() const { return written_; }
    std::string_view pending() const { return pending_; }
    void Flush();
    void Close();
    // Drops the records not written yet and releases the file.
    void Abandon();

  private:
    // The record's bytes, from the file or from those still to be written.
    std::string_view Record(std::size_t number);
    WordBuffer HashesOf(std::size_t count);

    RecordFile file_;
    std::unique_ptr<RecordWindows> opened_;  // the whole records the file had when opened
    QuoteTextIndex index_;
    bool indexed_;
    std::string scratch_;
    std::size_t count_ = 0;
    std::size_t written_ = 0;  // records on the file; those beyond wait in pending_
    std::string pending_;
};

// The wall database held under its lock while a job merges into it (a door's append
// waits; a pack cannot replace the file meanwhile). Records added are buffered and
// written in large appends at Flush, or when the merge ends for any reason.
//
// On the co-ordinator the export queue is held too (locked after the wall, as a door
// locks them): a quote added to the wall is queued unless the queue already holds its
// text, and each flush writes the queue before the wall. A run stopped between the two
// leaves quotes queued but not on the wall; the rerun adds them to the wall and, finding
// them queued, does not queue them again: each quote ends once on the wall and once in
// the queue, wherever the stop fell.
//
// Reading the wall: kIndexed indexes its texts when it is opened, for a job merging many
// packets; kStreamed reads it once per piece of the packet (see Prepare), for a job
// merging one, in memory that does not grow with the wall.
enum class WallReading { kIndexed, kStreamed };

class WallMerge {
  public:
    explicit WallMerge(const std::string& wall_path, const std::string& queue_path = {},
                       WallReading reading = WallReading::kIndexed);
    ~WallMerge();
    WallMerge(const WallMerge&) = delete;
    WallMerge& operator=(const WallMerge&) = delete;

    // Records on the wall, those added by this merge included.
    std::size_t count() const { return wall_.count(); }
    // Room in the index for this many more records, so it does not grow on the way.
    void Reserve(std::size_t more);
    // The records about to be added, in order: a streamed merge reads the wall once to
    // learn which of their texts it holds. The bytes must last until the next Prepare.
    // An indexed merge needs nothing. Records read from a mapped file that may be cut
    // come with its watch: it is checked before every write of them, and once the file
    // was cut the merge is abandoned (nothing more is written, the files are released)
    // and the watch's FileError thrown.
    void Prepare(std::string_view records, std::shared_ptr<const CutWatch> source = nullptr);
    // Appends the quote record unless its text is on the wall; true when added. On a
    // streamed merge a record outside the prepared ones costs a pass of the wall.
    bool Add(std::string_view record);
    // Writes the added records to the files, the queue first.
    void Flush();
    // Flushes and releases the files.
    void Close();

  private:
    void PrepareTexts(std::string_view records);
    // Throws, abandoning the merge, when the source was cut.
    void CheckSource();

    IndexedQuotes wall_;
    std::unique_ptr<IndexedQuotes> queue_;
    std::shared_ptr<const CutWatch> source_;
    WallReading reading_;
    PieceTexts piece_;
    std::string lone_;  // a record added outside the prepared ones, as a piece of its own
    bool open_ = true;
};

}  // namespace mx::ibbs
