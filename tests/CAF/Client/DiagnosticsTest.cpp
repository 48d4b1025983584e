/*
 * Checks the framework's diagnostics. A diagnosable object reports its creation, reference count
 * changes, interface queries and destruction as events on the debug subject, and trace and
 * failed-result calls reach that subject too. The shared text buffer must stay terminated for any
 * line length. A boot log line fails when no boot log service is present, and time is counted from
 * the last reset. DebugEvents attaches a recorder to the debug subject for the length of one test.
 */
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/cafdiagnostics.h"

#include "Support/FrameworkTestObjects.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ks::test::Delivery;
using ks::test::RecordingObserver;

// Attaches a recorder to the framework's debug subject for the test's length.
class DebugEvents {
public:
    DebugEvents() : recorder("debug", &log, {})
    {
        // Attaching in the constructor means every event raised while the test runs lands in log.
        DebugEventSourceAccessor::Get()->AttachObserver(&recorder);
    }
    // Detaching before log and recorder are destroyed keeps the debug subject from pointing at
    // them after the test.
    ~DebugEvents() { DebugEventSourceAccessor::Get()->DetachObserver(&recorder); }

    // log is declared before recorder, so it already exists when the recorder's constructor
    // receives its address.
    std::vector<Delivery> log;
    RecordingObserver recorder;
};

using Diagnosable = ks::test::StackObject<CAFObjectDiags>;

TEST(ObjectDiagsTest, AnObjectAnnouncesItsLifeOnTheDebugSubject)
{
    DebugEvents events;
    IObjInfo* announced = nullptr;
    {
        Diagnosable object;
        announced = &object;
        EXPECT_EQ(object.Init(), S_OK);
        object.NotifyReferenceCountChange(3);
        object.NotifyQueryInterface(IID_ISubject);
    }
    ASSERT_EQ(events.log.size(), 4u);
    // The expected order is creation, reference change, interface query and destruction, each with
    // cookie 0xFFFFFFFF.
    const std::uint32_t kWant[] = {
        CAF::kObjectCreated, CAF::kReferenceCountChanged, CAF::kInterfaceQueried, CAF::kObjectDestroyed};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events.log[i].event, kWant[i]);
        EXPECT_EQ(events.log[i].cookie, 0xFFFFFFFFu);
    }
    // Creation and destruction carry the object's own address as data, while the query event
    // carries a pointer to the queried IID.
    EXPECT_EQ(events.log[0].data, announced);
    EXPECT_EQ(events.log[3].data, announced);
    EXPECT_EQ(*static_cast<const _GUID*>(events.log[2].data), IID_ISubject);
}

TEST(ObjectDiagsTest, AnObjectKeepsItsDiagnosticName)
{
    Diagnosable object;
    // The name given to Init is what GetDiagObjectName hands back afterwards.
    object.Init("Dimmer");
    ICAFString* name = nullptr;
    EXPECT_EQ(object.GetDiagObjectName(&name), S_OK);
    EXPECT_EQ(std::string(CAF::AdoptString(name).c_str()), "Dimmer");
}

TEST(DiagsTest, TraceAndFailedResultsGoToTheDebugSubject)
{
    DebugEvents events;
    CAFDiags::Trace("Gobo", "wheel");
    CAFDiags::FailedHR(E_FAIL, "read");
    // One Trace and one FailedHR call give exactly two events, in call order.
    ASSERT_EQ(events.log.size(), 2u);
    EXPECT_EQ(events.log[0].event, CAF::kTraceText);
    EXPECT_EQ(events.log[1].event, CAF::kFailedResult);
}

// Every line is a terminated text, also one longer than the buffer.
TEST(DiagsTest, TheDiagnosticBufferIsAlwaysTerminated)
{
    struct Case {
        const char* name;
        std::size_t length;
        std::size_t kept;
    };
    // Lines of up to kBufferSize - 1 characters are kept whole, while longer ones keep kBufferSize
    // - 1 so that the last byte holds the terminator. The short line after the long one shows that
    // each line starts the buffer afresh.
    const Case kCases[] = {
        {"a short line", 12, 12},
        {"one below the buffer", CAFDiags::kBufferSize - 2, CAFDiags::kBufferSize - 2},
        {"exactly the room there is", CAFDiags::kBufferSize - 1, CAFDiags::kBufferSize - 1},
        {"the buffer's size", CAFDiags::kBufferSize, CAFDiags::kBufferSize - 1},
        {"far more", 3 * CAFDiags::kBufferSize, CAFDiags::kBufferSize - 1},
        {"short again after a long one", 5, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The stream and GetTrace share one static buffer, so the write and the read are done
        // under the same critical section.
        EnterCriticalSection(&CAFDiags::smCriticalSection);
        // The written '\0' ends the line in the buffer.
        CAFDiags::GetStream() << std::string(c.length, 'x') << '\0';
        EXPECT_EQ(strnlen(CAFDiags::GetTrace(), CAFDiags::kBufferSize), c.kept);
        LeaveCriticalSection(&CAFDiags::smCriticalSection);
    }
}

TEST(DiagsTest, WithoutABootLogServiceALineIsDropped)
{
    EXPECT_EQ(CAFDiags::BootLogTrace("Executing Set Pan"), E_FAIL);
}

TEST(DiagsTest, TimeCountsFromTheLastReset)
{
    CAFDiags::ResetTime();
    // Read right after a reset, the time must still be under 1000.
    EXPECT_LT(CAFDiags::GetTime(), 1000u);
}

} // namespace
