/*
 * Runs the byte buffer's checks at program start-up through a static object, which first sets
 * Blob::Empty to size zero.
 */
#include "util/BinaryBlobTests.h"

#include "util/BinaryBlob.h"
#include "util/Blob.h"

#include "Base/Assert.h"

namespace utl {

// Each blob here is the only holder of its record, so cow in the non-const begin() copies nothing.
BinaryBlobTests::BinaryBlobTests()
{
    BinaryBlob test1 = BinaryBlob::FromHex("01FF");
    KS_ASSERT(test1.size() == 2);
    BinaryBlob::iterator it = test1.begin();
    KS_ASSERT(*it == 0x01);
    ++it;
    KS_ASSERT(*it == 0xFF);
    ++it;
    KS_ASSERT(it == test1.end());

    BinaryBlob test2 = BinaryBlob::FromHex("0102030405060708090A");
    KS_ASSERT(test2.size() == 10);
    test2.remove(0, 3);
    KS_ASSERT(test2.size() == 7);
    KS_ASSERT(test2[0] == 4);
}

namespace {

struct BlobStartUp {
    BlobStartUp()
    {
        Blob::Empty.mSize = 0;
        // A temporary whose constructor runs the checks.
        BinaryBlobTests();
    }
};

const BlobStartUp sBlobStartUp;

} // namespace

} // namespace utl
