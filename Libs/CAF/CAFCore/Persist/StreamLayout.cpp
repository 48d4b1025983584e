/*
 * Helpers that read and write table counts, check the room left in the stream, and refuse bad map
 * content with an exception.
 */
#include "CAF/CAFCore/Persist/StreamLayout.h"

#include "CAF/CAFCore/Stream/BinIStream.h"
#include "CAF/CAFCore/Stream/BinOStream.h"
#include "CAF/Client/Errors/CAFX.h"

namespace CAFCore {

unsigned int ReadCheckedCount(BinIStream& in, unsigned int width, std::streamoff end)
{
    const unsigned int count = in.readWord32();
    const unsigned int check = in.readWord32();
    // The check word is the two's-complement negation of the count, so their 32-bit sum wraps to
    // 0. For example, count 3 must be paired with 0xFFFFFFFD.
    if (count + check != 0)
        throw CAF::XCAF(kArrayInputError);
    RequireRoom(in, count, width, end);
    return count;
}

void RequireRoom(BinIStream& in, unsigned int count, unsigned int width, std::streamoff end)
{
    // The size is computed in streamoff, so a large count times width does not wrap. A stream that
    // has already failed is not checked.
    if (in.good() && std::streamoff(count) * width > end - std::streamoff(in.tellg()))
        RefuseMap();
}

void WriteCheckedCount(BinOStream& out, unsigned int count)
{
    out.writeWord32(count);
    out.writeWord32(0u - count);
}

std::streamoff StreamEnd(BinIStream& in)
{
    const std::streampos here = in.tellg();
    in.seekg(0, std::ios_base::end);
    const std::streampos end = in.tellg();
    // The caller's position is restored, so StreamEnd can run in the middle of reading.
    in.seekg(here);
    return end;
}

void RefuseMap()
{
    throw CAF::XCAF(kMapInStreamBad);
}

} // namespace CAFCore
