/*
 * Sets up one framework for the whole test program and creates the growable memory streams that
 * the record tests write to.
 */
#include "RecordTestUtil.h"

#include "CAF/CAFCore/CafCore.h"
#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "MacWin/my_windows.h"

namespace fixture_test {
namespace {

// One framework for the whole test program: streams come from its factory.
class FrameworkEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // COM is initialized before the framework core and uninitialized after it is cleaned up,
        // in mirrored order.
        CoInitialize(0);
        CAFCore::InitCAFCore();
    }
    void TearDown() override
    {
        CAFCore::CleanupCAFCore();
        CoUninitialize();
    }
};

// Registered during static initialization, so the environment is in place before any test runs;
// gtest takes ownership of it.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

using OutStreamClass =
    ObjectFactoryClassObjectAccessor<IBinOutStreamClass, StaticTypeIdClass<CAFCore::kBinOutStreamClassId>>;

} // namespace

CAF::OutStream NewMemoryStream()
{
    IBinOutStream* stream = nullptr;
    IBinOutStreamClass* streams = OutStreamClass::Get();
    EXPECT_NE(streams, nullptr);
    if (streams)
        streams->CreateGrowableMemStream(9192, &stream);
    EXPECT_NE(stream, nullptr);
    CAF::OutStream out(stream);
    // The reference from creation is released once the stream is wrapped in out, which is
    // returned.
    if (stream)
        stream->Release();
    return out;
}

} // namespace fixture_test
