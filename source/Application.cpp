#include "source/Application.h"

#include "KSFixtureLib/UploadMemoryReserve.h"

#include <new>

namespace velmora {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (std::bad_alloc const&) {
        // The handler's work is cut short; the upload, seeing the reserve
        // spent, stops at once and says so.
        if (!lxe::UploadMemoryReserve::TakeShortage())
            throw;
        return false;
    }
}

} // namespace velmora
