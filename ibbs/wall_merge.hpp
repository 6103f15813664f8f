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
// blanks removed, upper case (a to z only).
class QuoteTextIndex {
  public:
    static constexpr std::size_t kTextWidth = 60;

    void Reserve(std::size_t count);
    std::size_t size() const { return count_; }
    // The record's text (its first 60 bytes) is in the index.
    bool Contains(std::string_view record) const;
    // Adds the record's text; false when it was there already.
    bool Add(std::string_view record);

  private:
    struct Key {
        unsigned char bytes[64];
        std::uint64_t hash;
    };
    static Key MakeKey(std::string_view record);
    // The slot of the key, or of the empty slot where it belongs.
    std::size_t Find(const Key& key) const;
    void Grow();

    std::vector<unsigned char> texts_;   // 64 bytes a text, upper case, blank-padded
    std::vector<std::uint32_t> slots_;   // text number + 1; 0 is empty
    std::vector<std::uint64_t> hashes_;  // of each text, for growing
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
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
    RecordFile file_;
    QuoteTextIndex index_;
    std::size_t count_ = 0;
    std::unique_ptr<RecordWriter> writer_;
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
