#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <streambuf>

namespace CAFCore {

// Output bytes in memory: a growable buffer of its own, or the caller's buffer
// of fixed size, past whose end writes fail. Seeks move within what has been
// written.
class MemOutBuf : public std::streambuf {
public:
    // Growable; the first allocation holds initialSize bytes.
    explicit MemOutBuf(std::size_t initialSize);
    // Fixed: writes into the caller's buffer, which must outlive this one.
    MemOutBuf(void* buffer, std::size_t size);

    char* Data() const { return pbase(); }
    std::size_t Position() const { return static_cast<std::size_t>(pptr() - pbase()); }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(char const* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    // Room for at least size bytes; false for a fixed buffer that is too small.
    bool Reserve(std::size_t size);
    void SetPut(char* begin, std::size_t capacity, std::size_t position);
    std::size_t Written();

    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    // Grown with realloc: large blocks move without copying or zeroing.
    std::unique_ptr<char, Free> mStorage;
    bool mGrowable;
    // The furthest position written to.
    std::size_t mEnd = 0;
};

// Input bytes read in place from the caller's memory, which must outlive this
// buffer; they are never written.
class MemInBuf : public std::streambuf {
public:
    MemInBuf(void const* data, std::size_t size);

    char const* Data() const { return eback(); }
    std::size_t Position() const { return static_cast<std::size_t>(gptr() - eback()); }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

} // namespace CAFCore
