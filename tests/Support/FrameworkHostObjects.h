#pragma once

// The objects a framework application supplies and this program does not: a
// standard message factory (class 0x80000007) with its messages, an
// application with a message handler, documents with undo histories, views and
// view classes that aggregate the framework's view class base. Heap objects
// count their references and delete themselves; counters and logs let a test
// see what reached them.

#include "CAF/Client/CAFEventHandler.h"
#include "CAF/Client/IDocument.h"
#include "CAF/Client/IObjectFactory.h"
#include "CAF/Client/IUndoHistory.h"
#include "CAF/Client/IViewClass.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/msghndlr.h"
#include "CAF/String/CAFString.h"
#include "util/COMPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ks::test {

// Reference counting of a heap test object; Live() counts the objects of T alive.
template <class T>
class Counted {
public:
    Counted() { ++Live(); }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    virtual ~Counted() { --Live(); }

    static int& Live()
    {
        static int live = 0;
        return live;
    }

protected:
    ULONG Up() { return static_cast<ULONG>(++mRefs); }
    ULONG Down()
    {
        const int count = --mRefs;
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

private:
    int mRefs = 0;
};

// IUnknown and A's id give the A face, B's id the B face, each with a reference.
template <class A, class B, class Self>
HRESULT AnswerFaces(Self* self, const _GUID& iid, void** out)
{
    *out = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, A::GetIID()))
        *out = static_cast<A*>(self);
    else if (IsEqualGUID(iid, B::GetIID()))
        *out = static_cast<B*>(self);
    else
        return E_NOINTERFACE;
    self->AddRef();
    return S_OK;
}

// A command enabler that records what it was told.
class RecordingEnabler : public ICAFCommandEnabler {
public:
    HRESULT QueryInterface(const _GUID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // On the stack: counted, never deleted by a release.
    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    ULONG Release() override { return static_cast<ULONG>(--mRefs); }

    HRESULT SetText(const char16_t* text) override
    {
        mText = CAF::String(text).utf8StdString();
        return S_OK;
    }
    HRESULT Enable(int enabled) override
    {
        mEnabled = enabled;
        return S_OK;
    }

    std::string mText = "<none>";
    int mEnabled = -1;
    int mRefs = 0;
};

// ---- messages

class TestMessage : public IMessage, public Counted<TestMessage> {
public:
    TestMessage(std::uint32_t id, MsgFlags flags, std::vector<std::uint8_t> params = {}, ViewId view = {},
                std::uint32_t key = 0)
        : mId(id), mFlags(flags), mParams(std::move(params)), mView(view), mKey(key)
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IMessage))
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IMessage*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT GetMsgId(std::uint32_t* id) const override
    {
        *id = mId;
        return S_OK;
    }
    HRESULT GetMsgFlags(std::uint32_t* flags) const override
    {
        *flags = mFlags;
        return S_OK;
    }
    HRESULT GetMsgParams(const void** params) const override
    {
        *params = mParams.empty() ? nullptr : mParams.data();
        return S_OK;
    }
    HRESULT GetMsgParamsSize(std::uint32_t* size) const override
    {
        *size = static_cast<std::uint32_t>(mParams.size());
        return S_OK;
    }
    HRESULT SetMsgSender(IMessageHandler* sender) override
    {
        mSender = sender;
        mSenders.push_back(sender);
        return S_OK;
    }
    HRESULT GetTargetIndex(IMessageHandler* handler, std::uint16_t* index) const override
    {
        *index = 0xFFFF;
        for (std::size_t i = 0; i < mTargets.size(); ++i) {
            if (mTargets[i] == handler)
                *index = static_cast<std::uint16_t>(i);
        }
        return S_OK;
    }

    std::uint32_t mId;
    MsgFlags mFlags;
    std::vector<std::uint8_t> mParams;
    ViewId mView;
    std::uint32_t mKey;
    IMessageHandler* mSender = nullptr;
    std::vector<IMessageHandler*> mSenders;
    std::vector<IMessageHandler*> mTargets;
};

// The standard message factory, registered once per framework start. The
// framework keeps it as a plain pointer, so it lives for the whole program.
class TestMsgFactory : public ICAFClassObject, public IStandardMsgFactory {
public:
    static TestMsgFactory& Instance()
    {
        static TestMsgFactory* factory = new TestMsgFactory();
        return *factory;
    }

    // Registers the factory with the running framework's object factory.
    static void Register()
    {
        ObjectFactoryAccessor::Get()->RegisterClassObject(static_cast<ICAFClassObject*>(&Instance()));
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ICAFClassObject))
            *out = static_cast<ICAFClassObject*>(this);
        else if (IsEqualGUID(iid, IID_IStandardMsgFactory))
            *out = static_cast<IStandardMsgFactory*>(this);
        else
            return E_NOINTERFACE;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT GetTypeId(std::uint32_t* typeId) const override
    {
        *typeId = kClassId;
        return S_OK;
    }
    HRESULT GetCategory(const _GUID** category) const override
    {
        *category = nullptr;
        return S_OK;
    }
    HRESULT GetObjectName(ICAFString** name) const override
    {
        CAF::String("TestMsgFactory").GetADIStringI(name);
        return S_OK;
    }

    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT CreateParamMessage(std::uint32_t id, MsgFlags flags, ViewId view, std::uint32_t key,
                               const void* params, IMessage** out) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(params);
        return HandOut(new TestMessage(id, flags, {bytes, bytes + CAF::ParamBlockSize(params)}, view, key),
                       out);
    }
    HRESULT CreateBinaryMessage(std::uint32_t id, MsgFlags flags, ViewId view, std::uint32_t key,
                                std::uint32_t size, const void* bytes, IMessage** out) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        return HandOut(new TestMessage(id, flags, {begin, begin + size}, view, key), out);
    }
    HRESULT CreateMessage(std::uint32_t id, MsgFlags flags, ViewId view, std::uint32_t key,
                          IMessage** out) override
    {
        return HandOut(new TestMessage(id, flags, {}, view, key), out);
    }

    int mCreated = 0;

private:
    HRESULT HandOut(TestMessage* message, IMessage** out)
    {
        ++mCreated;
        message->AddRef();
        *out = message;
        return S_OK;
    }
};

// ---- application

struct Received {
    std::uint32_t id;
    ViewId view;
};

// An application whose message handler records every message it is offered.
class TestApplication : public ICAFApplication, public CAF::MessageHandler, public Counted<TestApplication> {
public:
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerFaces<ICAFApplication, IMessageHandler>(this, iid, out);
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT GetMessageParent(IUnknown** out) override
    {
        *out = nullptr;
        return S_OK;
    }
    HRESULT OnDocumentClassRegistered(IDocumentClass*) override { return S_OK; }

    HRESULT DispatchADIMessage(const IMessage* message) override
    {
        std::uint32_t id = 0;
        message->GetMsgId(&id);
        const auto* test = dynamic_cast<const TestMessage*>(message);
        mReceived.push_back({id, test ? test->mView : ViewId{}});
        return CAF::MessageHandler::DispatchADIMessage(message);
    }

    std::vector<Received> mReceived;
};

// ---- documents and views

// A document with an optional parent and an optional undo history of its own.
// In a site it leaves the site when it closes, unless told to stay.
class TestDocument : public IDocument, public ICustomDocument, public Counted<TestDocument> {
public:
    TestDocument(IDocument* parent, IUndoHistory* history) : mParent(parent), mHistory(history) {}

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerFaces<IDocument, ICustomDocument>(this, iid, out);
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    // ---- IDocument
    HRESULT GetDocumentClass(IDocumentClass** out) override { return None(out); }
    HRESULT GetDocumentManager(IDocManager** out) override { return None(out); }
    HRESULT GetApplication(ICAFApplication** out) override { return None(out); }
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
    HRESULT Close() override
    {
        ++mCloses;
        if (mSite && mLeavesSiteOnClose)
            mSite->RemoveDocument(this);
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
    HRESULT GetExplorerNode(IExplorerNode** out) override { return None(out); }
    HRESULT AddServer(ICAFString*, IBinaryConnectionClass*) override { return S_OK; }
    HRESULT RegisterUDPService(ICAFString*, bool) override { return S_OK; }

    // ---- ICustomDocument
    HRESULT GetDocumentName(ICAFString** name) override
    {
        CAF::String().GetADIStringI(name);
        return S_OK;
    }
    HRESULT CanClose(short* canClose) override
    {
        *canClose = 1;
        return S_OK;
    }
    HRESULT GetMenu(ICAFMenu** menu) override
    {
        *menu = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetFlags(unsigned int* flags) override
    {
        *flags = 0;
        return S_OK;
    }
    HRESULT GetUndoHistory(IUndoHistory** history) override { return Give(mHistory.Get(), history); }
    HRESULT InitDocument() override { return S_OK; }
    HRESULT OnExecuteAction() override { return S_OK; }

    // The site the document leaves on Close; not referenced.
    IDocumentSite* mSite = nullptr;
    bool mLeavesSiteOnClose = true;
    int mCloses = 0;

private:
    template <class I>
    static HRESULT None(I** out)
    {
        *out = nullptr;
        return S_OK;
    }
    template <class I>
    static HRESULT Give(I* p, I** out)
    {
        if (p)
            p->AddRef();
        *out = p;
        return S_OK;
    }

    COMPtr<IDocument> mParent;
    COMPtr<IUndoHistory> mHistory;
};

// A view of a document; with a command handler it answers ICAFCommandHandler too.
class TestView : public IView, public IDocView, public Counted<TestView> {
public:
    TestView(ViewId id, IDocument* document, ICAFCommandHandler* handler = nullptr)
        : mId(id), mDocument(document), mHandler(handler)
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (IsEqualGUID(iid, IID_ICAFCommandHandler) && mHandler.IsValid())
            return mHandler->QueryInterface(iid, out);
        return AnswerFaces<IView, IDocView>(this, iid, out);
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT GetViewId(ViewId* id) override
    {
        *id = mId;
        return S_OK;
    }
    HRESULT Close() override { return S_OK; }
    HRESULT SetIndex(unsigned int) override { return S_OK; }
    HRESULT GetDocument(IDocument** out) override
    {
        *out = mDocument.Get();
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }

private:
    ViewId mId;
    COMPtr<IDocument> mDocument;
    COMPtr<ICAFCommandHandler> mHandler;
};

// A host view class: answers IViewClass itself and everything else through
// the aggregate that a view class base's class object made inside it.
class TestViewClass : public IViewClass, public Counted<TestViewClass> {
public:
    TestViewClass(const char* name, ViewClassFlags flags) : mName(name), mFlags(flags) {}

    // Makes the aggregate; the count is held by the caller meanwhile.
    HRESULT Aggregate(IGenericClassObject* baseClass)
    {
        return baseClass->CreateObject(this, IID_IUnknown, &mInner);
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IViewClass)) {
            *out = static_cast<IViewClass*>(this);
            AddRef();
            return S_OK;
        }
        return mInner ? mInner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    // The count is held up while the aggregate goes: its calls reach this object.
    ULONG Release() override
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

    HRESULT GetId(std::uint32_t* id) override
    {
        *id = 0;
        return S_OK;
    }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT GetName(ICAFString** name) override
    {
        mName.GetADIStringI(name);
        return S_OK;
    }
    HRESULT GetMenuInfo(void**, ViewMenuInfo*) override { return E_NOTIMPL; }
    HRESULT GetFlags(ViewClassFlags* flags) override
    {
        *flags = mFlags;
        return S_OK;
    }

    IUnknown* Inner() const { return mInner; }

private:
    CAF::String mName;
    ViewClassFlags mFlags;
    IUnknown* mInner = nullptr;
    int mRefs = 0;
};

} // namespace ks::test
