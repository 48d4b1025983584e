#pragma once

// The workspace file of the start-up and workspace tree benchmarks: realistic
// fixtures (RealisticFixture.h), at most 1,000 distinct ones, repeated for a
// larger workspace.

#include "RealisticFixture.h"

#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "util/COMArray.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <unistd.h>

namespace ks::bench {

// Writes the workspace file of the data folder in use, and to the disk, not
// while the first repetition runs.
inline void StoreRealisticWorkspace(int fixtures)
{
    utl::InterfaceArray<IFixtureClass> classes(32, 0, 32, true, true);
    std::vector<COMPtr<lxe::FixtureClass>> distinct;
    for (int index = 0; index < std::min(fixtures, 1000); ++index)
        distinct.push_back(RealisticFixture(index, 50));
    for (int index = 0; index < fixtures; ++index)
        classes.Add(distinct[std::size_t(index) % distinct.size()].Get());
    const QString path = QString::fromStdString(lxe::KSFixtureLib::getSharedStoragePath().utf8StdString());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    lxe::WorkspaceFile::Encode(classes, [&file](char const* bytes, std::size_t count) {
        return file.write(bytes, qint64(count)) == qint64(count);
    });
    file.flush();
    ::fsync(file.handle());
}

} // namespace ks::bench
