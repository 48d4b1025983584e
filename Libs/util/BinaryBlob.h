#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace utl {

// A handle on a shared, reference-counted record of bytes, copied only when a
// holder is about to change it. Its text form is lower-case hexadecimal.
// Copies may be made and dropped on several threads; one blob object is not
// for concurrent writers.
class BinaryBlob {
public:
    using iterator = std::uint8_t*;
    using const_iterator = std::uint8_t const*;

    BinaryBlob() = default;
    BinaryBlob(void const* bytes, std::size_t length);
    BinaryBlob(BinaryBlob const& other) noexcept;
    BinaryBlob(BinaryBlob&& other) noexcept;
    BinaryBlob& operator=(BinaryBlob const& other) noexcept;
    BinaryBlob& operator=(BinaryBlob&& other) noexcept;
    ~BinaryBlob();

    // Decodes hexadecimal text of either case. The text is not checked: text
    // from outside must pass IsValidHex first.
    static BinaryBlob FromHex(char const* text);
    static bool IsValidHex(char const* text);
    // Pseudo-random bytes from a fixed seed: equal lengths give equal bytes.
    static BinaryBlob MakeRandom(std::size_t n);
    std::string AsHex() const;

    bool operator==(BinaryBlob const& other) const;
    bool operator!=(BinaryBlob const& other) const { return !(*this == other); }

    // Makes the record private to this blob before a change.
    void cow();

    std::size_t size() const;
    const_iterator begin() const;
    const_iterator end() const;
    iterator begin();
    iterator end();
    std::uint8_t operator[](std::size_t index) const { return begin()[index]; }
    std::uint8_t& operator[](std::size_t index) { return begin()[index]; }

    // Removes the bytes [sindex, eindex); the capacity stays.
    void remove(std::size_t sindex, std::size_t eindex);

private:
    struct Record;

    explicit BinaryBlob(Record* record) noexcept;
    static Record* NewRecord(std::size_t size, std::size_t capacity);
    void Release() noexcept;

    Record* mRecord = nullptr;
};

} // namespace utl
