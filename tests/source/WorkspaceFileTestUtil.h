/*
 * Writes a workspace file of sample fixtures to the library's shared storage path and reads names
 * back from it. The stored classes are returned, so a test can compare their light names with
 * those decoded after a save.
 */
#pragma once

// The workspace file of the tree's tests, written with fixtures "F0", "F1",
// ... and read back by name after a save.

#include "WorkspaceTestUtil.h"

#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/WorkspaceFile.h"
#include "util/COMArray.h"

#include <string>
#include <vector>

namespace ws_test {

// Fixtures "F0", "F1", ... stored as the workspace file.
inline std::vector<COMPtr<lxe::FixtureClass>> StoreWorkspaceClasses(int count)
{
    utl::InterfaceArray<IFixtureClass> classes(32, 0, 32, true, true);
    std::vector<COMPtr<lxe::FixtureClass>> stored;
    for (int index = 0; index < count; ++index) {
        stored.push_back(ClassOf(*SampleFixture(("F" + std::to_string(index)).c_str())));
        classes.Add(stored.back().Get());
    }
    // The folder is created first, since opening for writing fails in a folder that does not
    // exist.
    QFile file(Fe::ToQString(lxe::KSFixtureLib::getSharedStoragePath()));
    QDir().mkpath(QFileInfo(file).absolutePath());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(lxe::WorkspaceFile::Encode(classes)));
    return stored;
}

inline std::vector<std::string> StoredNames(std::vector<COMPtr<lxe::FixtureClass>> const& classes)
{
    std::vector<std::string> names;
    for (COMPtr<lxe::FixtureClass> const& fixtureClass : classes)
        names.push_back(lxe::LightNameOf(fixtureClass.Get()).utf8StdString());
    return names;
}

inline std::vector<std::string> StoreWorkspace(int count)
{
    return StoredNames(StoreWorkspaceClasses(count));
}

// Decodes the whole file and returns the light names in the order the file holds them.
inline std::vector<std::string> SavedNames()
{
    QFile file(Fe::ToQString(lxe::KSFixtureLib::getSharedStoragePath()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<std::string> names;
    for (COMPtr<lxe::FixtureClass> const& fixtureClass :
         lxe::WorkspaceFile::Decode(bytes.constData(), std::size_t(bytes.size())).mClasses)
        names.push_back(lxe::LightNameOf(fixtureClass.Get()).utf8StdString());
    return names;
}

inline std::vector<std::string> With(std::vector<std::string> names, std::vector<std::string> const& more)
{
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

} // namespace ws_test
