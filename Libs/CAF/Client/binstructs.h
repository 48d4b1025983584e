#pragma once

// Binary parameter blocks of messages: a u32 type signature, then the values
// one after another with no gaps. The signature holds one type number per
// parameter, 4 bits each, first parameter lowest (1 u32, 4 CAFId, 7 string,
// 8 rectangle). A string travels as its units (u32 count, then UTF-16 units),
// never as a pointer, so reading a block dereferences nothing it carries.
// Readers check the signature and every length against the block's size.

#include "CAF/Client/CafIds.h"
#include "CAF/String/CAFString.h"
#include "MacWin/my_windows.h"

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <vector>

namespace CAF {

enum ParamType : std::uint32_t {
    kParamU32 = 1,
    kParamCAFId = 4,
    kParamString = 7,
    kParamRect = 8,
};

class ParamWriter {
public:
    void Bytes(const void* data, std::size_t n);
    void Word(std::uint32_t value) { Bytes(&value, sizeof value); }
    std::vector<std::uint8_t>& Block() { return mBlock; }

private:
    std::vector<std::uint8_t> mBlock;
};

// Reads inside [block, block + size); a read past the end fails and stays failed.
class ParamReader {
public:
    ParamReader(const void* block, std::uint32_t size)
        : mPos(static_cast<const std::uint8_t*>(block)), mLeft(block ? size : 0)
    {
    }
    bool Bytes(void* out, std::size_t n);
    bool Word(std::uint32_t& value) { return Bytes(&value, sizeof value); }
    std::uint32_t Left() const { return mLeft; }

private:
    const std::uint8_t* mPos;
    std::uint32_t mLeft;
};

template <class T>
struct ParamTraits;

template <>
struct ParamTraits<std::uint32_t> {
    static constexpr std::uint32_t kType = kParamU32;
    static void Write(ParamWriter& w, std::uint32_t v) { w.Word(v); }
    static bool Read(ParamReader& r, std::uint32_t& v) { return r.Word(v); }
};

template <>
struct ParamTraits<CAFId> {
    static constexpr std::uint32_t kType = kParamCAFId;
    static void Write(ParamWriter& w, CAFId v) { w.Word(v); }
    static bool Read(ParamReader& r, CAFId& v)
    {
        std::uint32_t id = 0;
        const bool ok = r.Word(id);
        v = CAFId(id);
        return ok;
    }
};

template <>
struct ParamTraits<tagRECT> {
    static constexpr std::uint32_t kType = kParamRect;
    static void Write(ParamWriter& w, const tagRECT& v) { w.Bytes(&v, sizeof v); }
    static bool Read(ParamReader& r, tagRECT& v) { return r.Bytes(&v, sizeof v); }
};

template <>
struct ParamTraits<String> {
    static constexpr std::uint32_t kType = kParamString;
    static void Write(ParamWriter& w, const String& v);
    static bool Read(ParamReader& r, String& v);
};

// The parameters of one message shape, such as MsgParams<CAFId, unsigned int>.
template <class... P>
struct MsgParams {
    using Values = std::tuple<std::decay_t<P>...>;

    static constexpr std::uint32_t GetTypeInfo()
    {
        std::uint32_t info = 0;
        std::uint32_t shift = 0;
        ((info |= ParamTraits<std::decay_t<P>>::kType << shift, shift += 4), ...);
        return info;
    }

    static std::vector<std::uint8_t> Pack(const std::decay_t<P>&... values)
    {
        ParamWriter w;
        w.Word(GetTypeInfo());
        (ParamTraits<std::decay_t<P>>::Write(w, values), ...);
        return std::move(w.Block());
    }

    // False for a missing block, another signature, or values the block does not hold.
    static bool Unpack(const void* block, std::uint32_t size, Values& values)
    {
        ParamReader r(block, size);
        std::uint32_t info = 0;
        if (!r.Word(info) || info != GetTypeInfo())
            return false;
        return std::apply(
            [&r](auto&... v) { return (ParamTraits<std::decay_t<decltype(v)>>::Read(r, v) && ...); }, values);
    }
};

template <class A>
using MsgParams1 = MsgParams<A>;
template <class A, class B>
using MsgParams2 = MsgParams<A, B>;
template <class A, class B, class C>
using MsgParams3 = MsgParams<A, B, C>;

// The bytes of a block made by MsgParams::Pack, found from its own signature.
std::uint32_t ParamBlockSize(const void* block);

// A message id followed by its parameter block, ready for MessageSender::SendMsg.
class MsgData {
public:
    template <class... P>
    static MsgData Make(CAFId id, const P&... values)
    {
        return MsgData(id, MsgParams<P...>::Pack(values...));
    }

    CAFId GetId() const { return mId; }
    const void* GetParams() const { return mBlock.data(); }
    std::uint32_t GetParamsSize() const { return static_cast<std::uint32_t>(mBlock.size()); }

private:
    MsgData(CAFId id, std::vector<std::uint8_t> block) : mId(id), mBlock(std::move(block)) {}

    CAFId mId;
    std::vector<std::uint8_t> mBlock;
};

} // namespace CAF
