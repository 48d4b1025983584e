#pragma once

// lxe::FixtureClass: one fixture definition as a reference-counted framework
// object. It carries the data of FixtureClassData, adopts its adjustable
// properties into its own adjuster site, and keeps itself in three stored
// forms: the binary record (.ksfix files, drag data, framework objects), JSON
// and the enciphered hexadecimal text of that JSON (workspace, caches,
// servers). A new class has count 0; its creator takes the first reference.
// A class is used by one thread at a time; classes are built on several.
// Its reference count alone changes atomically: a workspace save's thread
// takes and drops references on classes the window's thread holds too.

#include "Adjusters/AdjusterSite.h"
#include "CAF/CAFCore/Persist/PersistClass.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/Client/CafIds.h"
#include "KSEngineBase/Fixture/FixtureCipherKey.h"
#include "KSEngineBase/Fixture/FixtureClassData.h"
#include "KSEngineBase/Fixture/IFixtureClass.h"
#include "MacWin/DataObject.h"
#include "json++/BoundedParse.h"
#include "json++/jsonxx.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace lxe {

// Writes count tabs (none for 0 or less).
std::ostream& StreamTabs(std::ostream& os, int count);

class FixtureClass : public IFixtureClass,
                     public IDataObject,
                     public IPersistObject,
                     public AdjusterSite,
                     public FixtureClassData {
public:
    // The framework class id of persisted fixture classes.
    using TypeId = TypeIdClass<&GUID_DocumentObjects, 0u>;

    // Record versions: the full form and the reduced one of framework objects.
    static constexpr std::uint32_t kRecordVersion = 16;
    static constexpr std::uint32_t kReducedRecordVersion = 14;
    static constexpr std::uint32_t kOldestRecordVersion = 12;

    // ---- construction (those that read throw the integer 0, jsonxx::cjj::XJson
    // or CAF::XCAF for unreadable input; the partial class is freed)
    explicit FixtureClass(sys::ClassId const& classId);
    // Builds no site and joins no list: the editor's and the import's classes.
    FixtureClass(sys::ClassId const& classId, std::vector<sys::ClassId> const& history,
                 FixtureFlags const& flags, std::string const& userName, CAF::String name,
                 CAF::String manufacturer, FixtureDefn const& defn);
    FixtureClass(LightType lightType, int compartments);
    // Reads the record; the number is not used.
    FixtureClass(unsigned int, IBinInStream* stream);
    // One mode of one cell built from the entries.
    FixtureClass(CAF::String name, CAF::String manufacturer, AttributeEntryArray& entries);
    // Not the instance count or the upload state.
    FixtureClass(FixtureClass const& other);
    FixtureClass(CAF::String const& json, unsigned int modificationVersion);
    FixtureClass(FixtureFormat format, CAF::String const& text, unsigned int modificationVersion);
    // The enciphered form from 8-bit text, which is spent (FromEncryptedHex).
    FixtureClass(std::string& encipheredHex, unsigned int modificationVersion);
    // The enciphered form from its digits, up to a zero byte, left as they are.
    FixtureClass(char const* encipheredHex, unsigned int modificationVersion);
    FixtureClass& operator=(FixtureClass const&) = delete;
    virtual ~FixtureClass();

    // ---- IUnknown, for every face
    HRESULT QueryInterface(_GUID const& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ---- IFixtureClass
    HRESULT Clone(IFixtureClass** out) const override;
    HRESULT GetLightClassId(_GUID const** out) override;
    HRESULT GetLightName(ICAFString** out) override;
    HRESULT GetManufacturer(ICAFString** out) override;
    HRESULT CreateFixture(unsigned int mode, IFixture** out) override;
    HRESULT GetDrawing(IDrawing** out) override;
    HRESULT EditClass(void* parent, IIndex* index) override;
    HRESULT GetCategory(ICAFString** out) override;
    HRESULT SetCategory(ICAFString* text) override;
    HRESULT GetGelSize(unsigned int* out) const override;
    HRESULT GetFixtureId(_GUID* out) const override;
    // The class holds nothing that makes a fixture intelligent: false.
    bool IsIntelligent() const override;
    unsigned int GetPowerInWatts() const override;
    HRESULT GetFixtureImageName(ICAFString** out) const override;
    void SetImageFileName(ICAFString* name) override;
    void RefreshFixtureFromImageCache() override;
    void SetBeamType(FixtureBeamType type) override;
    FixtureBeamType GetBeamType(FixtureBeamType* out) override;
    HRESULT GetInfo(FixtureClassInfo* out) const override;
    IAdjuster* GetWeight() override;
    unsigned int GetHomePanTilt(unsigned int* pan, unsigned int* tilt) const override;
    void SetHomePanTilt(unsigned int pan, unsigned int tilt) override;
    bool GetAttributeInfo(unsigned int mode, unsigned int cell, unsigned int attribute,
                          AttributeDefnStruct* out) const override;
    unsigned int GetNumAttributes(unsigned int mode, unsigned int* out) const override;
    unsigned int GetNumAttributes(unsigned int mode, unsigned int count, unsigned int* out) const override;
    unsigned int GetNumAttributesOnCell(unsigned int mode, unsigned int cell,
                                        unsigned int* out) const override;
    unsigned int GetNumOfCells(unsigned int mode, unsigned int* out) const override;
    HRESULT GetJsonDefn(ICAFString** out) override;
    HRESULT AsDBRep(unsigned int* format, ICAFString** out) override;
    AddressType GetDMXAddressType(AddressType* out) override;
    CloudUploadState& UploadState() override { return mUploadState; }

    // ---- IDataObject: nothing is transferred, every operation gives E_NOTIMPL
    HRESULT GetData(tagFORMATETC* format, tagSTGMEDIUM* medium) override;
    HRESULT GetDataHere(tagFORMATETC* format, tagSTGMEDIUM* medium) override;
    HRESULT QueryGetData(tagFORMATETC* format) override;
    HRESULT GetCanonicalFormatEtc(tagFORMATETC* format, tagFORMATETC* canonical) override;
    HRESULT SetData(tagFORMATETC* format, tagSTGMEDIUM* medium, int release) override;
    HRESULT EnumFormatEtc(std::uint32_t direction, IEnumFORMATETC** out) override;
    HRESULT DAdvise(tagFORMATETC* format, std::uint32_t flags, IAdviseSink* sink,
                    std::uint32_t* connection) override;
    HRESULT DUnadvise(std::uint32_t connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** out) override;

    // ---- IPersistObject: the reduced record
    HRESULT Read(IBinInStream* stream) override;
    HRESULT Write(IBinOutStream* stream) const override;
    HRESULT GetObjId(unsigned int* classId) const override;

    // ---- IAdjusterSite: some angles are offered by beam type; the image and
    // symbol texts come as new adjusters that the holder's last Release frees
    HRESULT GetAdjuster(unsigned int id, IAdjuster** out) override;

    // ---- the record and .ksfix files (FixtureClassRecord.cpp)
    HRESULT Write(IBinOutStream* stream, bool reduced) const;
    // A new class (count 0) from a .ksfix file or the same bytes in memory
    // (drag data); null for anything unreadable, a short record included.
    static FixtureClass* ReadKSFIX(CAF::String const& path);
    static FixtureClass* ReadKSFIX(unsigned char const* data, std::size_t size);
    // The stream's bytes: its header and the full record.
    std::vector<unsigned char> AsKSFIX() const;
    // Replaces the file whole; false, with any old file untouched, on failure.
    bool WriteKSFIX(CAF::String const& path) const;

    // ---- JSON and the enciphered text (FixtureClassJson.cpp)
    void WriteToJson(std::ostream& os) const;
    void StreamAsJSON(std::ostream& os) const { WriteToJson(os); }
    // The UTF-8 JSON text.
    std::string JsonText() const;
    // The same in place of what text held; its capacity is kept.
    void JsonText(std::string& text) const;
    CAF::String AsJson() const;
    // Into a freshly constructed class; text that is no JSON object throws 0.
    void FromJson(std::string const& text);
    void FromJson(jsonxx::Object const& json);
    // A fixture file's JSON text, spent: parsed within the bounds and freed
    // before the class is built. A new class (count 0); null, with `end`
    // saying why, for text that is no JSON object or whose parse was cut.
    // JSON that is no fixture throws jsonxx::cjj::XJson, and a read stopped
    // while the class is built sys::ReadStopped.
    static FixtureClass* FromJsonText(std::string& text, jsonxx::ParseBounds const& bounds,
                                      jsonxx::ParseEnd& end);
    // Replaces the file whole; false, with any old file untouched, on failure.
    bool WriteJSON(CAF::String const& path) const;
    CAF::String AsEncryptedHex() const;
    // The same as 8-bit text in place of what text held. Its capacity is
    // kept: encoding many classes through one buffer spares the heap a large
    // block per class.
    void EncryptedHexText(std::string& text) const;
    // Turns a class's JSON text into its enciphered form in place. It reads
    // no class, so any thread may run it.
    static void EncipherJsonText(std::string& text);
    // Text that is no hexadecimal or no whole cipher blocks throws 0.
    void FromEncryptedHex(CAF::String const& text);
    // The same from 8-bit text up to its first zero byte, deciphered in place:
    // the text is spent.
    void FromEncryptedHex(std::string& text);
    void FromEncryptedHex(char const* digits);
    // Sets the key of the enciphered form; only at start-up, before any other
    // thread runs.
    static void SetCipherKey(FixtureCipherKey const& key);

    // ---- the text reports (FixtureClassJson.cpp)
    std::ostream& StreamAsText1(std::ostream& os) const;
    std::ostream& StreamAsText(std::ostream& os);
    CAF::String AsText() const;

    // ---- symbols
    void SetFixtureFile(CAF::String const& file) { mSymbol = file; }
    IDrawing* GetLXSymbol(CAF::String const&) { return nullptr; }
    void ModifySymbol(CAF::String const&, IDrawing*) {}

    // Engine fixtures made from this class count themselves here.
    std::uint32_t mInstanceCount = 0;

    // How many classes that ran Init are alive (for diagnostics).
    static unsigned int GetLiveClassCount();

private:
    // Joins the list of live classes and fills the site.
    void Init();

    // Leaves the list of live classes when the class goes, also when a
    // constructor throws after Init.
    class LiveClassEntry {
    public:
        LiveClassEntry() = default;
        LiveClassEntry(LiveClassEntry const&) = delete;
        LiveClassEntry& operator=(LiveClassEntry const&) = delete;
        ~LiveClassEntry();
        void Enter(FixtureClass* fixtureClass);

    private:
        FixtureClass* mClass = nullptr;
    };

    std::atomic<std::int32_t> mRefCount{0};
    CloudUploadState mUploadState;
    LiveClassEntry mLiveClassEntry;
};

} // namespace lxe
