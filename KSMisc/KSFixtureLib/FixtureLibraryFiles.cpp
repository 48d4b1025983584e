// The file operations of the library facade.

#include "KSFixtureLib/FixtureLibrary.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSEngineBase/Fixture/Utf8Text.h"
#include "KSFixtureLib/ClassFacts.h"
#include "KSFixtureLib/QtText.h"
#include "sys/ReplaceFile.h"

#include <QFile>

#include <ostream>
#include <set>
#include <sstream>
#include <string>

namespace lxe {

namespace {

FixtureClass* AsFixtureClass(IFixtureClass* fixtureClass)
{
    auto* const data = dynamic_cast<FixtureClass*>(fixtureClass);
    KS_ASSERT(data != nullptr);
    return data;
}

CAF::String InFolder(CAF::String const& folder, CAF::String const& name, char const* suffix)
{
    CAF::String path = folder;
    path += "/";
    path += name;
    path += suffix;
    return path;
}

// One path component that names a file inside the folder and nothing else.
bool IsCleanFileName(CAF::String const& name)
{
    if (name.Len() == 0 || name == CAF::String(".") || name == CAF::String(".."))
        return false;
    for (std::uint32_t i = 0; i < name.Len(); ++i) {
        if (name.A[i] == u'/' || name.A[i] == u'\\')
            return false;
    }
    return true;
}

} // namespace

bool FixtureLibrary::ExportFixtureLibraryAsJson(CAF::String const& path)
{
    std::ostringstream json;
    for (FixtureIndexEntry const& entry : mFixtureStore->GetIndex()) {
        if (const COMPtr<IFixtureClass> fixtureClass = GetClass(entry.GetRep()->GetClassId()))
            AsFixtureClass(fixtureClass.Get())->WriteToJson(json);
    }
    return sys::ReplaceFile(ToUtf8(path), json.str());
}

bool FixtureLibrary::ExportFixturesLibraryAsJsonFiles(CAF::String const& folder)
{
    bool written = true;
    unsigned int number = 0;
    for (FixtureIndexEntry const& entry : mFixtureStore->GetIndex()) {
        const CAF::String path =
            InFolder(folder, CAF::String(("Fixture-" + std::to_string(number++)).c_str()), ".txt");
        if (const COMPtr<IFixtureClass> fixtureClass = GetClass(entry.GetRep()->GetClassId()))
            written =
                sys::ReplaceFile(ToUtf8(path), AsFixtureClass(fixtureClass.Get())->JsonText()) && written;
    }
    return written;
}

COMPtr<IFixtureClass> FixtureLibrary::ReadFixtureClassFromFile(CAF::String const& path)
{
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return COMPtr<IFixtureClass>(new FixtureClass(CAF::String(bytes.toStdString()), 0));
}

std::vector<sys::ClassId> FixtureLibrary::ExportFixtures(std::vector<sys::ClassId> const& ids,
                                                         CAF::String const& folder, FixtureFileFormat)
{
    std::vector<sys::ClassId> notExported;
    // The GUID names are kept for the fallback, so no class named like one
    // overwrites another's file.
    std::set<CAF::String> usedNames;
    for (sys::ClassId const& id : ids)
        usedNames.insert(CAF::String(id.c_str()));
    for (sys::ClassId const& id : ids) {
        const COMPtr<IFixtureClass> fixtureClass = GetClass(id);
        if (!fixtureClass) {
            notExported.push_back(id);
            continue;
        }
        FixtureClass const* data = AsFixtureClass(fixtureClass.Get());
        const CAF::String name = LightNameOf(fixtureClass.Get());
        bool written = IsCleanFileName(name) && usedNames.insert(name).second
            && data->WriteKSFIX(InFolder(folder, name, ".ksfix"));
        if (!written)
            written = data->WriteKSFIX(InFolder(folder, CAF::String(id.c_str()), ".ksfix"));
        if (!written)
            notExported.push_back(id);
    }
    return notExported;
}

void FixtureLibrary::ReportFixtureNames(GuidList const& ids, std::ostream& os)
{
    for (sys::ClassId const& id : ids) {
        os << id.c_str();
        if (const COMPtr<IFixtureClass> fixtureClass = GetClass(id))
            os << LightNameOf(fixtureClass.Get()).c_str();
        os << "\r\n";
    }
}

} // namespace lxe
