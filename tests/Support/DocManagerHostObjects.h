#pragma once

// Host objects around the document manager: document classes that aggregate
// the framework's document class base, view classes that aggregate a view
// class base made by their document class, file types, simple documents with
// child sites, and the window sites' class object (0x80000010), whose active
// site shows an object a test chooses. Heap objects count their references and
// delete themselves; Counted<T>::Live() shows what is still alive.

#include "CAF/CAFCore/CafCoreDocManager.h"
#include "CAF/CAFCore/docsite.h"
#include "CAF/Client/IClientWindow.h"
#include "CAF/Client/IDocumentClass.h"
#include "Support/FrameworkHostObjects.h"
#include "sys/ClassId.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ks::test {

inline std::string Text(ICAFString* handed)
{
    return CAF::AdoptString(handed).utf8StdString();
}

// Aggregating hosts hold their count up while the aggregate goes, since its
// calls reach the host.
template <class T>
class AggregatingHost : public Counted<T> {
public:
    IUnknown* Inner() const { return mInner; }

protected:
    ULONG HostAddRef() { return static_cast<ULONG>(++mRefs); }
    ULONG HostRelease()
    {
        const int count = --mRefs;
        if (count == 0) {
            mRefs = 1;
            if (mInner)
                mInner->Release();
            delete this;
        }
        return static_cast<ULONG>(count);
    }
    HRESULT InnerQuery(const _GUID& iid, void** out)
    {
        *out = nullptr;
        return mInner ? mInner->QueryInterface(iid, out) : E_NOINTERFACE;
    }

    IUnknown* mInner = nullptr;

private:
    int mRefs = 0;
};

// ---- file types

class TestFileDescr : public IDocFileDescr, public Counted<TestFileDescr> {
public:
    TestFileDescr(const char* text, unsigned int flags) : mText(text), mFlags(flags) {}

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return CAF::AnswerQuery<IDocFileDescr>(this, iid, out, {&IID_IDocFileDescr});
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT GetText(ICAFString** text) override
    {
        mText.GetADIStringI(text);
        return S_OK;
    }
    HRESULT GetExtension(ICAFString** extension) override
    {
        CAF::String().GetADIStringI(extension);
        return S_OK;
    }
    HRESULT GetFlags(unsigned int* flags) override
    {
        *flags = mFlags;
        return S_OK;
    }

private:
    CAF::String mText;
    unsigned int mFlags;
};

// ---- view classes

// A host view class of documents, aggregating the view class base its document class made.
class TestDocViewClass : public IDocViewClass, public AggregatingHost<TestDocViewClass> {
public:
    TestDocViewClass(std::uint32_t id, const char* name, ViewClassFlags flags)
        : mId(id), mName(name), mFlags(flags)
    {
    }

    // Through the document class when it serves view class bases (root classes
    // do), else through the view class bases' class object.
    HRESULT Aggregate(IDocumentClass* documentClass, IGenericClassObject* baseClass)
    {
        COMQPtr<IViewClassBaseServer> server(documentClass);
        if (server.IsValid())
            return server->CreateViewClassBase(this, &mInner);
        return baseClass->CreateObject(static_cast<IDocViewClass*>(this), IID_IUnknown, &mInner);
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (CAF::IsAnyOf(iid, {&IID_IUnknown, &IID_IViewClass, &IID_IDocViewClass}))
            return CAF::HandOut<IDocViewClass>(this, true, out);
        return InnerQuery(iid, out);
    }
    ULONG AddRef() override { return HostAddRef(); }
    ULONG Release() override { return HostRelease(); }

    HRESULT GetId(std::uint32_t* id) override
    {
        *id = mId;
        return S_OK;
    }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT GetName(ICAFString** name) override
    {
        mName.GetADIStringI(name);
        return S_OK;
    }
    HRESULT GetMenuInfo(void** resource, ViewMenuInfo* info) override
    {
        *resource = nullptr;
        *info = mMenuInfo;
        return mMenuInfoResult;
    }
    HRESULT GetFlags(ViewClassFlags* flags) override
    {
        *flags = mFlags;
        return S_OK;
    }
    // Views are numbered from 1 in the order the class makes them.
    HRESULT CreateDocView(IDocument* document, IDocView** out) override
    {
        *out = new TestView(ViewId{mId, ++mViewsMade}, document);
        (*out)->AddRef();
        return S_OK;
    }

    HRESULT mMenuInfoResult = E_NOTIMPL;
    ViewMenuInfo mMenuInfo;

private:
    std::uint32_t mId;
    CAF::String mName;
    ViewClassFlags mFlags;
    std::uint32_t mViewsMade = 0;
};

// A view class that stops a ForEachViewClass walk when it reaches a given one.
class StopAtAction : public IViewClassAction, public Counted<StopAtAction> {
public:
    explicit StopAtAction(std::string stopAt) : mStopAt(std::move(stopAt)) {}

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return CAF::AnswerQuery<IViewClassAction>(this, iid, out, {&IID_IViewClassAction});
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT Execute(IDocViewClass* viewClass) override
    {
        ICAFString* name = nullptr;
        viewClass->GetName(&name);
        mSeen.push_back(Text(name));
        return mSeen.back() == mStopAt ? S_FALSE : S_OK;
    }

    std::vector<std::string> mSeen;

private:
    std::string mStopAt;
};

// ---- documents

class TestDocClass;

// The host's side of ICustomDocument, under names that do not meet IDocument's.
class CustomDocumentPart : public ICustomDocument {
public:
    HRESULT Close() override { return CustomClose(); }
    HRESULT GetFlags(unsigned int* flags) override { return CustomFlags(flags); }
    virtual HRESULT CustomClose() = 0;
    virtual HRESULT CustomFlags(unsigned int* flags) = 0;
};

// A document that keeps its class and its parent, holds its children in a
// site of its own, and leaves its site when it closes. A file document names
// itself "Untitled <n>" when the manager numbers it.
class TestHostDocument : public IDocument,
                         public CustomDocumentPart,
                         public IFileDocument,
                         public CAFCore::DocumentSite,
                         public CAF::MessageHandler,
                         public Counted<TestHostDocument> {
public:
    TestHostDocument(IDocumentClass* documentClass, IDocumentSite* site, bool fileDocument)
        : mClass(documentClass), mSite(site), mParent(COMQPtr<IDocument>(site).Get()), mFile(fileDocument)
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDocument))
            *out = static_cast<IDocument*>(this);
        else if (IsEqualGUID(iid, IID_ICustomDocument))
            *out = static_cast<ICustomDocument*>(this);
        else if (IsEqualGUID(iid, IID_IDocumentSite))
            *out = static_cast<IDocumentSite*>(this);
        else if (IsEqualGUID(iid, IID_IMessageHandler))
            *out = static_cast<IMessageHandler*>(this);
        else if (IsEqualGUID(iid, IID_IFileDocument) && mFile)
            *out = static_cast<IFileDocument*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    // ---- IDocument
    HRESULT GetDocumentClass(IDocumentClass** out) override { return Give(mClass.Get(), out); }
    HRESULT GetDocumentManager(IDocManager** out) override { return Give<IDocManager>(nullptr, out); }
    HRESULT GetApplication(ICAFApplication** out) override { return Give<ICAFApplication>(nullptr, out); }
    HRESULT GetParentDocument(IDocument** out) override { return Give(mParent.Get(), out); }
    HRESULT GetRootDocument(IDocument** out) override
    {
        return mParent.IsValid() ? mParent->GetRootDocument(out) : Give<IDocument>(this, out);
    }
    HRESULT IsDirty(short* dirty) override
    {
        *dirty = 0;
        return S_OK;
    }
    HRESULT SetDirty(short) override { return S_OK; }
    HRESULT CreateView(unsigned int, IDocView**) override { return E_NOTIMPL; }
    HRESULT CreateView(unsigned int, IClientWindowSiteClass*, IDocView**) override { return E_NOTIMPL; }
    HRESULT CreatePrimaryView() override { return E_NOTIMPL; }
    HRESULT GetFirstViewOfType(unsigned int, IDocView**) override { return S_FALSE; }
    // Children first, then out of the site.
    HRESULT Close() override
    {
        if (mClosed)
            return S_OK;
        mClosed = true;
        COMPtr<IDocument> keep(this);
        CAFCore::DocumentSite::Close();
        if (mSite)
            mSite->RemoveDocument(this);
        mSite = nullptr;
        mParent.Release();
        mClass.Release();
        return S_OK;
    }
    HRESULT GetViewCount(unsigned int* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT ForEach(IDocumentAction*) override { return S_OK; }
    HRESULT ActivateDocument() override { return S_OK; }
    HRESULT Commit(IStorage*) const override { return E_NOTIMPL; }
    HRESULT Restore(IStorage*) override { return E_NOTIMPL; }
    HRESULT RestoreViews() override { return E_NOTIMPL; }
    HRESULT IsMyView(IDocView*) override { return S_FALSE; }
    HRESULT IsAChildDocView(IDocView*) override { return S_FALSE; }
    HRESULT SetExplorerNode(IExplorerNode*) override { return S_OK; }
    HRESULT GetExplorerNode(IExplorerNode** out) override
    {
        *out = nullptr;
        return S_OK;
    }
    HRESULT AddServer(ICAFString*, IBinaryConnectionClass*) override { return S_OK; }
    HRESULT RegisterUDPService(ICAFString*, bool) override { return S_OK; }

    // ---- ICustomDocument
    HRESULT GetDocumentName(ICAFString** name) override
    {
        mName.GetADIStringI(name);
        return S_OK;
    }
    HRESULT CanClose(short* canClose) override
    {
        *canClose = mCanClose ? 1 : 0;
        return S_OK;
    }
    HRESULT CustomClose() override { return S_OK; }
    HRESULT GetMenu(ICAFMenu** menu) override
    {
        *menu = nullptr;
        return E_NOTIMPL;
    }
    HRESULT CustomFlags(unsigned int* flags) override
    {
        *flags = 0;
        return S_OK;
    }
    HRESULT GetUndoHistory(IUndoHistory** history) override { return Give<IUndoHistory>(nullptr, history); }
    HRESULT InitDocument() override
    {
        ++mInits;
        return S_OK;
    }
    HRESULT OnExecuteAction() override { return S_OK; }

    // ---- IFileDocument
    HRESULT GetDocumentPath(ICAFString** path) override
    {
        CAF::String().GetADIStringI(path);
        return S_OK;
    }
    HRESULT New(unsigned int number) override
    {
        mName = CAF::String("Untitled " + std::to_string(number));
        return S_OK;
    }

    // ---- messages
    HRESULT DispatchADIMessage(const IMessage* message) override
    {
        std::uint32_t id = 0;
        message->GetMsgId(&id);
        mReceived.push_back(id);
        return CAF::MessageHandler::DispatchADIMessage(message);
    }

    std::string Name() const { return mName.utf8StdString(); }
    IDocumentSite* Site() const { return mSite; }
    IDocument* Parent() const { return mParent.Get(); }

    bool mCanClose = true;
    int mInits = 0;
    std::vector<std::uint32_t> mReceived;

private:
    template <class I>
    static HRESULT Give(I* p, I** out)
    {
        if (p)
            p->AddRef();
        *out = p;
        return S_OK;
    }

    COMPtr<IDocumentClass> mClass;
    IDocumentSite* mSite;
    COMPtr<IDocument> mParent;
    CAF::String mName;
    bool mFile;
    bool mClosed = false;
};

inline TestHostDocument* HostOf(IDocument* document)
{
    return dynamic_cast<TestHostDocument*>(document);
}

// A host document class aggregating a document class base (root or child)
// made by the class object it is given. Its documents are TestHostDocuments
// unless a test supplies its own maker.
class TestDocClass : public ICustomDocClass2, public AggregatingHost<TestDocClass> {
public:
    // Hands over one reference on the document it makes.
    using Maker = std::function<IUnknown*(IDocManager* manager, IDocumentSite* site)>;

    TestDocClass(const char* name, unsigned int flags = 0, std::int64_t maximum = 100)
        : mMaximum(maximum), mName(name), mFlags(flags), mGuid(sys::ClassId(sys::ClassId::Generate))
    {
    }

    HRESULT Aggregate(IDocClassBaseClass* baseClass, bool root)
    {
        return baseClass->CreateDocClassAggBase(&mInner, this, root);
    }
    // The aggregated base's IDocumentClass, without a reference.
    IDocumentClass* Base()
    {
        COMQPtr<IDocumentClass> base(static_cast<ICustomDocClass*>(this));
        return base.Get();
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (CAF::IsAnyOf(iid, {&IID_IUnknown, &IID_ICustomDocClass, &IID_ICustomDocClass2}))
            return CAF::HandOut<ICustomDocClass2>(this, true, out);
        if (mHideDocumentClass && IsEqualGUID(iid, IID_IDocumentClass)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return InnerQuery(iid, out);
    }
    ULONG AddRef() override { return HostAddRef(); }
    ULONG Release() override { return HostRelease(); }

    HRESULT GetClassName(ICAFString** name) override
    {
        mName.GetADIStringI(name);
        return S_OK;
    }
    HRESULT GetFlags(unsigned int* flags) override
    {
        *flags = mFlags;
        return S_OK;
    }
    HRESULT CreateDocument(IDocManager* manager, IDocumentSite* site, unsigned int argument,
                           IUnknown** document) override
    {
        mArguments.push_back(argument);
        if (mMaker) {
            *document = mMaker(manager, site);
            return S_OK;
        }
        *document = static_cast<IDocument*>(new TestHostDocument(Base(), site, mFileDocuments));
        (*document)->AddRef();
        return S_OK;
    }
    HRESULT OnRegister(IDocumentClass* parent) override
    {
        mRegisteredWith.push_back(parent);
        return S_OK;
    }
    HRESULT OnClose() override
    {
        ++mCloses;
        return S_OK;
    }
    HRESULT GetMaxDocuments(std::int64_t* count) override
    {
        *count = mMaximum;
        return mMaximumResult;
    }
    HRESULT OnAppStartup() override
    {
        ++mStartups;
        return S_OK;
    }
    HRESULT GetClassGuid(const _GUID** guid) override
    {
        *guid = &mGuid;
        return S_OK;
    }

    const _GUID& Guid() const { return mGuid; }

    Maker mMaker;
    bool mFileDocuments = true;
    // A class whose IDocumentClass cannot be reached through its host any more.
    bool mHideDocumentClass = false;
    std::int64_t mMaximum;
    HRESULT mMaximumResult = S_OK;
    std::vector<IDocumentClass*> mRegisteredWith;
    std::vector<unsigned int> mArguments;
    int mCloses = 0;
    int mStartups = 0;

private:
    CAF::String mName;
    unsigned int mFlags;
    _GUID mGuid;
};

// ---- the application

// A host application object: its message handler records what reaches it, its
// message parent is what a test sets, and everything it does not answer itself
// goes to the framework's application object aggregated in it.
class AggregatingApplication : public ICAFApplication,
                               public CAF::MessageHandler,
                               public AggregatingHost<AggregatingApplication> {
public:
    // Aggregates the application object made by its class object.
    HRESULT Aggregate(IGenericClassObject* applicationClass)
    {
        return applicationClass->CreateObject(static_cast<ICAFApplication*>(this), IID_IUnknown, &mInner);
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (CAF::IsAnyOf(iid, {&IID_IUnknown, &IID_ICAFApplication}))
            return CAF::HandOut<ICAFApplication>(this, true, out);
        if (IsEqualGUID(iid, IID_IMessageHandler))
            return CAF::HandOut<IMessageHandler>(this, true, out);
        return InnerQuery(iid, out);
    }
    ULONG AddRef() override { return HostAddRef(); }
    ULONG Release() override { return HostRelease(); }

    HRESULT GetMessageParent(IUnknown** out) override
    {
        *out = mMessageParent.Get();
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }
    HRESULT OnDocumentClassRegistered(IDocumentClass* documentClass) override
    {
        mRegistered.push_back(documentClass);
        return S_OK;
    }
    HRESULT DispatchADIMessage(const IMessage* message) override
    {
        std::uint32_t id = 0;
        message->GetMsgId(&id);
        mReceived.push_back(id);
        return CAF::MessageHandler::DispatchADIMessage(message);
    }

    COMPtr<IUnknown> mMessageParent;
    std::vector<IDocumentClass*> mRegistered;
    std::vector<std::uint32_t> mReceived;
};

// ---- the active window site

// The window sites' class object: its active site shows the object a test
// sets. The framework keeps it as a plain pointer, so it lives for the whole program.
class TestWindowSites : public ICAFClassObject, public IClientWindowSiteClass, public IClientWindowSite {
public:
    static TestWindowSites& Instance()
    {
        static TestWindowSites* sites = new TestWindowSites();
        return *sites;
    }

    static void Register()
    {
        ObjectFactoryAccessor::Get()->RegisterClassObject(static_cast<ICAFClassObject*>(&Instance()));
    }

    // Null: no site is active.
    void Show(IUnknown* object) { mShown = object; }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ICAFClassObject))
            *out = static_cast<ICAFClassObject*>(this);
        else if (IsEqualGUID(iid, IID_IClientWindowSiteClass))
            *out = static_cast<IClientWindowSiteClass*>(this);
        else if (IsEqualGUID(iid, IID_IClientWindowSite))
            *out = static_cast<IClientWindowSite*>(this);
        else
            return E_NOINTERFACE;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT GetTypeId(std::uint32_t* typeId) const override
    {
        *typeId = kClientWindowSiteClassId;
        return S_OK;
    }
    HRESULT GetCategory(const _GUID** category) const override
    {
        *category = nullptr;
        return S_OK;
    }
    HRESULT GetObjectName(ICAFString** name) const override
    {
        CAF::String("TestWindowSites").GetADIStringI(name);
        return S_OK;
    }

    HRESULT CreateSite(bool, IClientWindow*, IUnknown** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetActiveSite(IClientWindowSite** out) override
    {
        *out = mShown.IsValid() ? static_cast<IClientWindowSite*>(this) : nullptr;
        return S_OK;
    }

    HRESULT GetSiteObject(IUnknown** out) override
    {
        *out = mShown.Get();
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }

private:
    COMPtr<IUnknown> mShown;
};

} // namespace ks::test
