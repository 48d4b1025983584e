/*
 * Tests CAF::Subject through a stack-held Fader: attaching an observer, notifying it with a
 * message id, detaching it, and copying a subject. RecordingObserver logs each delivery with the
 * subject and the cookie set up for its id. Its reference count shows whether the subject still
 * holds it.
 */
#include "CAF/Client/CAFSubject.h"

#include "Support/FrameworkTestObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ks::test::Delivery;
using ks::test::Names;
using ks::test::RecordingObserver;

using Fader = ks::test::StackObject<CAF::Subject>;

TEST(SubjectTest, ASubjectReachesItsObserversThroughTheFrameworksEventMap)
{
    std::vector<Delivery> log;
    // The observer is set up with cookie 3 for id 0x8fff0000, and the delivery must carry it.
    RecordingObserver display("display", &log, {{0x8fff0000u, 3}});
    {
        Fader fader;
        EXPECT_EQ(fader.AttachObserver(&display), S_OK);
        EXPECT_EQ(fader.NotifyObservers(0x8fff0000u, nullptr), S_OK);
        ASSERT_EQ(Names(log), std::vector<std::string>{"display"});
        EXPECT_EQ(log[0].subject, static_cast<ISubject*>(&fader));
        EXPECT_EQ(log[0].cookie, 3u);
        EXPECT_EQ(fader.DetachObserver(&display), S_OK);
        // After detaching, a notification reaches nobody and the log stays at one entry.
        fader.NotifyObservers(0x8fff0000u, nullptr);
        EXPECT_EQ(log.size(), 1u);
        fader.AttachObserver(&display);
        fader.NotifyObservers(0x8fff0000u, nullptr);
        // Once reattached, the subject holds one reference on the observer.
        EXPECT_EQ(display.Refs(), 1);
    }
    // The subject left the map when it went.
    EXPECT_EQ(display.Refs(), 0);
}

TEST(SubjectTest, ACopyIsANewSubjectWithoutObservers)
{
    std::vector<Delivery> log;
    RecordingObserver display("display", &log, {{1, 0}});
    Fader original;
    original.AttachObserver(&display);
    original.NotifyObservers(1, nullptr);
    // The copy starts with no observers, so its notification leaves the log at one entry.
    Fader copy(original);
    copy.NotifyObservers(1, nullptr);
    EXPECT_EQ(log.size(), 1u);
    original.DetachObserver(&display);
}

} // namespace
