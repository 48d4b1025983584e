#include "KSFixtureLib/CachePreparation.h"

#include "KSFixtureLib/LocalFixtureDB.h"
#include "KSFixtureLib/XLocalDB.h"

#include <string>
#include <utility>

namespace lxe {

CachePreparation::CachePreparation(QString path, QObject* parent) : QObject(parent), mPath(std::move(path))
{
}

CachePreparation::~CachePreparation()
{
    if (mThread.joinable())
        mThread.join();
}

void CachePreparation::Start()
{
    if (!mThread.joinable())
        mThread = std::thread([this] { Run(); });
}

void CachePreparation::Run()
{
    try {
        // Opened and closed on this thread: its connection goes with it.
        const LocalFixtureDB cache(mPath);
    } catch (std::string const&) {
    } catch (XLocalDB const&) {
    }
    mDone = true;
    emit Done();
}

} // namespace lxe
