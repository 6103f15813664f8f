// The layout of a fixed-length record: its fields in stored order, each with its width
// and how it is stored. Offsets and the record's size follow from the list, and one
// decoder and one encoder work from it for every record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace mx {

// A field holding a T in width bytes. Texts are blank-padded unless nul_padded.
template <class T>
struct RecordField {
    std::size_t width;
    bool nul_padded = false;
};

namespace field {
constexpr RecordField<std::string> Text(std::size_t width) {
    return {width};
}
// A text padded with NUL bytes, read up to its first NUL.
constexpr RecordField<std::string> NulText(std::size_t width) {
    return {width, true};
}
// Integers are little-endian.
constexpr RecordField<std::int16_t> Int16() {
    return {2};
}
constexpr RecordField<std::uint16_t> Word() {
    return {2};
}
constexpr RecordField<std::uint32_t> Count32() {
    return {4};
}
constexpr RecordField<std::uint8_t> Byte() {
    return {1};
}
constexpr RecordField<char> Char() {
    return {1};
}
}  // namespace field

// The 16-bit signed integer stored (little-endian) at offset of a record's bytes.
std::int16_t StoredInt16(std::string_view record, std::size_t offset);

template <class... T>
struct RecordLayout {
    constexpr explicit RecordLayout(RecordField<T>... f) : fields(f...) {}

    static constexpr std::size_t kFields = sizeof...(T);
    constexpr std::array<std::size_t, kFields> Widths() const {
        return std::apply([](auto... f) { return std::array<std::size_t, kFields>{f.width...}; },
                          fields);
    }
    // The offset of field i (of the end when i is the number of fields).
    constexpr std::size_t Offset(std::size_t i) const {
        const auto widths = Widths();
        std::size_t at = 0;
        for (std::size_t k = 0; k < i && k < kFields; ++k) at += widths[k];
        return at;
    }
    constexpr std::size_t Width(std::size_t i) const { return Widths()[i]; }
    constexpr std::size_t Size() const { return Offset(kFields); }

    std::tuple<RecordField<T>...> fields;
};

}  // namespace mx
