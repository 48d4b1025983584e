#pragma once

// What the fuzz targets of the fixture model share: the component framework,
// started once on the first input and cleaned up at exit, and a check that
// stops the run (libFuzzer then keeps the input).

#include "CAF/CAFCore/CafCore.h"
#include "CAF/Client/CafIds.h"
#include "MacWin/my_windows.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing {

inline void StopFramework()
{
    CAFCore::CleanupCAFCore();
    CoUninitialize();
}

inline void StartFrameworkOnce()
{
    static const bool started = [] {
        CoInitialize(0);
        CAFCore::InitCAFCore();
        std::atexit(StopFramework);
        return true;
    }();
    (void)started;
}

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A fresh folder for the files a target writes anew at every input, removed
// at exit: in memory, or in $TMPDIR when set (scripts/fuzz.sh gives each run
// one of its own and removes it, also after a timeout or a crash, which skip
// the removal here).
class TempFolder {
public:
    explicit TempFolder(std::string const& name)
    {
        char const* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/dev/shm") + "/" + name + "-XXXXXX";
        Check(mkdtemp(pattern.data()) != nullptr);
        mPath = pattern;
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;
    ~TempFolder() { std::filesystem::remove_all(mPath); }
    std::string const& Path() const { return mPath; }

private:
    std::string mPath;
};

// The number of DynIds the framework has given so far.
inline unsigned int GivenDynIds()
{
    IDynamicIdFactory* factory = IDynamicIdFactoryAccessor::Get();
    _GUID const* guid = nullptr;
    unsigned int count = 0;
    while (count <= 0xFFFF && SUCCEEDED(factory->GetGuid(static_cast<unsigned short>(count), &guid)))
        ++count;
    return count;
}

// Reading outside input must leave the process-wide DynId table alone, or
// inputs would change what later inputs meet. The program's own ids are made
// on first use, so a few more than at the start are allowed.
inline void CheckFewDynIdsGiven(unsigned int atStart)
{
    constexpr unsigned int kProgramIds = 256;
    _GUID const* guid = nullptr;
    Check(FAILED(IDynamicIdFactoryAccessor::Get()->GetGuid(static_cast<unsigned short>(atStart + kProgramIds),
                                                           &guid)));
}

} // namespace fuzzing
