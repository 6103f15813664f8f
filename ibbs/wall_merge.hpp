// Merging received quotes into the wall database: a quote whose text the wall already
// has is a duplicate. The texts are indexed once per job and the index grows with every
// record added, so a packet is merged in one pass instead of one pass of the wall per
// record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.hpp"

namespace mx::ibbs {

// Quote texts as the duplicate test compares them: the first 60 characters, trailing
// blanks removed, upper case (a to z only). Comparing the whole 60-byte fields in upper
// case is the same: two fields of one width differ in a trailing blank exactly when one
// text is longer than the other.
std::uint64_t TextHash(std::string_view record);
bool SameText(std::string_view a, std::string_view b);

// A zeroed array of 64-bit words for the index. Large ones are mapped asking for huge
// pages, so a table of megabytes costs a few page faults instead of a thousand.
class WordBuffer {
  public:
    WordBuffer() = default;
    explicit WordBuffer(std::size_t words);
    ~WordBuffer();
    WordBuffer(WordBuffer&& other) noexcept { Swap(other); }
    WordBuffer& operator=(WordBuffer&& other) noexcept {
        Swap(other);
        return *this;
    }
    WordBuffer(const WordBuffer&) = delete;
    WordBuffer& operator=(const WordBuffer&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint64_t& operator[](std::size_t i) { return words_[i]; }
    std::uint64_t operator[](std::size_t i) const { return words_[i]; }
    std::uint64_t* begin() { return words_; }
    const std::uint64_t* begin() const { return words_; }
    std::uint64_t* end() { return words_ + size_; }
    void Swap(WordBuffer& other) noexcept;

  private:
    std::uint64_t* words_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped; 0 when the words came from the heap
};

// The record numbers of a file's quotes by the hash of their texts. It holds no texts:
// a hash that matches is confirmed on the record itself, so the answer is exact.
class QuoteTextIndex {
  public:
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
        for (std::size_t at = Home(tag);; at = (at + 1) & mask_) {
            std::uint64_t slot = slots_[at];
            if (slot == 0) return 0;
            if (static_cast<std::uint32_t>(slot >> 32) == tag) {
                std::size_t number = static_cast<std::uint32_t>(slot);
                if (same(number)) return number;
            }
        }
    }
    // Hints that the slots of these hashes are wanted soon.
    void Prefetch(std::uint64_t hash) const;

  private:
    void Grow(std::size_t capacity);
    // A slot holds the hash tag (high half) and the record number (low half); 0 is
    // empty. The tag also places it, so the table grows without the texts.
    static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    std::size_t Home(std::uint32_t tag) const {
        return static_cast<std::size_t>((tag * 0x9E3779B1u) >> shift_) & mask_;
    }

    WordBuffer slots_;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
    int shift_ = 32;
};

// The wall database held under its lock while a job merges into it (a door's append
// waits; a pack cannot replace the file meanwhile). Records added are buffered and
// written at Flush, or when the merge ends for any reason.
class WallMerge {
  public:
    // Opens the wall (creating it), takes its lock and indexes its records.
    explicit WallMerge(const std::string& wall_path);
    ~WallMerge();
    WallMerge(const WallMerge&) = delete;
    WallMerge& operator=(const WallMerge&) = delete;

    // Records on the wall, those added by this merge included.
    std::size_t count() const { return count_; }
    // Appends the quote record unless its text is on the wall; true when added.
    bool Add(std::string_view record);
    // Writes the added records to the file.
    void Flush();
    // Flushes and releases the wall.
    void Close();

  private:
    // The record's bytes, from the file or from the records still to be written.
    std::string_view Record(std::size_t number);

    RecordFile file_;
    RecordView view_;  // the whole records the wall had when opened
    QuoteTextIndex index_;
    std::string scratch_;
    std::size_t count_ = 0;
    std::size_t written_ = 0;  // records on the file; those beyond wait in added_
    std::string added_;
    bool open_ = true;
};

// A file of quote records held under its lock while records are appended after its last
// whole record (the co-ordinator's export file).
class LockedAppend {
  public:
    explicit LockedAppend(const std::string& path);
    ~LockedAppend();
    LockedAppend(const LockedAppend&) = delete;
    LockedAppend& operator=(const LockedAppend&) = delete;
    void Add(std::string_view record) { writer_->Put(record); }
    void Flush() { writer_->Flush(); }
    void Close();

  private:
    RecordFile file_;
    std::unique_ptr<RecordWriter> writer_;
};

}  // namespace mx::ibbs
