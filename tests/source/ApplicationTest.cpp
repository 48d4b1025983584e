// The program's application object: a shortage of memory thrown past an event
// handler, on any thread, stops a running upload instead of the program, and
// is left as it was when no upload runs.

#include "source/Application.h"

#include "KSFixtureLib/UploadMemoryReserve.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>

namespace {

constexpr QEvent::Type kShortage = QEvent::User;
constexpr QEvent::Type kMark = QEvent::Type(QEvent::User + 1);

// Runs short of memory the way Qt's containers do, by throwing, and counts
// the events handled after that, ending the loop given at the first.
class ShortOfMemoryObject : public QObject {
public:
    explicit ShortOfMemoryObject(QEventLoop* loop = nullptr) : mLoop(loop) {}

    int marks = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == kShortage)
            throw std::bad_alloc();
        if (event->type() != kMark)
            return QObject::event(event);
        ++marks;
        if (mLoop != nullptr)
            mLoop->quit();
        return true;
    }

private:
    QEventLoop* mLoop;
};

TEST(ApplicationShortageTest, OnTheGuiThreadTheShortageIsTakenOnlyWhileAnUploadHoldsItsReserve)
{
    ASSERT_NE(dynamic_cast<velmora::Application*>(QCoreApplication::instance()), nullptr);
    ShortOfMemoryObject object;
    QEvent shortage(kShortage);
    EXPECT_THROW(QCoreApplication::instance()->notify(&object, &shortage), std::bad_alloc)
        << "without an upload, nothing to stop: the shortage goes on as thrown";

    lxe::UploadMemoryReserve const reserve(1 << 20, 2);
    EXPECT_FALSE(QCoreApplication::instance()->notify(&object, &shortage));
    EXPECT_TRUE(reserve.Spent());
    QEvent mark(kMark);
    EXPECT_TRUE(QCoreApplication::instance()->notify(&object, &mark));
    EXPECT_EQ(object.marks, 1);
}

// As on Qt's network thread: the thread's event loop goes on after the
// shortage, and the upload sees its reserve spent.
TEST(ApplicationShortageTest, AnotherThreadGoesOnAfterAShortageWhileAnUploadRuns)
{
    lxe::UploadMemoryReserve const reserve(1 << 20, 2);
    int marks = 0;
    std::thread([&marks] {
        QEventLoop loop;
        ShortOfMemoryObject object(&loop);
        QCoreApplication::postEvent(&object, new QEvent(kShortage));
        QCoreApplication::postEvent(&object, new QEvent(kMark));
        loop.exec();
        marks = object.marks;
    }).join();
    EXPECT_EQ(marks, 1);
    EXPECT_TRUE(reserve.Spent());
}

} // namespace
