/*
 * Provides in-memory host objects that tests hand to the component framework, most of them
 * recording what reached them. Heap objects such as messages, documents, views, view classes and
 * macros inherit Counted, which deletes each one when its reference count falls to zero and keeps
 * a live count per type. ProgramClassObject subclasses, HostApplication and HostDocManager return
 * fixed counts and live inside the never-freed DocumentHost or TestMsgFactory singletons. Messages
 * made by TestMsgFactory reach handlers such as TestApplication and HostView, which log the id
 * before the base dispatch, or HostMacroPlayer, which replays a macro's messages into mTarget.
 * std::function hooks let a test act from inside Close, Notify, view creation and Play, and
 * DocumentHostEnvironment::SetUp must run after the framework has started.
 */
#pragma once

// The objects a framework application supplies and this program does not: a
// standard message factory (class 0x80000007) with its messages, an
// application with a message handler, documents with undo histories, views and
// view classes that aggregate the framework's view class base, host documents
// built on CAF::FileDocument with their classes, views and view classes, a
// client window site class, and macros with a macro player and recorder.
// Heap objects count their references and delete themselves; counters and
// logs let a test see what reached them. The class objects a host registers
// are registered once per test program by DocumentHostEnvironment.

#include "CAF/CAFCore/CafCoreDocAggBaseClass.h"
#include "CAF/CAFCore/CafCoreDocManager.h"
#include "CAF/CAFCore/docsite.h"
#include "CAF/Client/CAFDocument.h"
#include "CAF/Client/CAFEventHandler.h"
#include "CAF/Client/IClientWindow.h"
#include "CAF/Client/IDocument.h"
#include "CAF/Client/IDocumentClass.h"
#include "CAF/Client/IMacro.h"
#include "CAF/Client/IObjectFactory.h"
#include "CAF/Client/IUndoHistory.h"
#include "CAF/Client/IViewClass.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/msghndlr.h"
#include "CAF/String/CAFString.h"
#include "Support/FrameworkTestObjects.h"
#include "util/COMPtr.h"
#include "util/InterfaceContainerWithIEnum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ks::test {

// Reference counting of a heap test object; Live() counts the objects of T alive.
template <class T>
class Counted {
public:
    // Each construction and destruction of a T adjusts the shared live count, so a test can check
    // that every object it made was released. The reference count starts at zero, so whoever hands
    // out a fresh object must give it its first AddRef.
    Counted() { ++Live(); }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    // Virtual so that the delete in Down, made through Counted<T>, runs the derived destructor as
    // well as the decrement of Live().
    virtual ~Counted() { --Live(); }

    // A function-local static gives a separate counter for each T, created on first use, so
    // HostView and HostDocument, for example, are counted apart.
    static int& Live()
    {
        static int live = 0;
        return live;
    }

protected:
    ULONG Up() { return static_cast<ULONG>(++mRefs); }
    // Deletes the object when the last reference goes: after new and one AddRef the count is 1,
    // and the matching Release takes it to 0, deletes the object and returns 0. The caller must
    // not touch the object after that.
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
    // IUnknown maps to the A face, so asking for IUnknown through either face yields the same
    // pointer, which COM identity comparisons rely on.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, A::GetIID()))
        *out = static_cast<A*>(self);
    else if (IsEqualGUID(iid, B::GetIID()))
        *out = static_cast<B*>(self);
    else
        return E_NOINTERFACE;
    // The reference is taken through self, so it lands on the object's single count whichever face
    // was handed out.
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
    // Release only decrements, so a test can read mRefs afterwards: an enabler whose AddRef and
    // Release calls were balanced ends with mRefs back at 0.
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
    // The parameter bytes arrive by value and are kept in the message, so it does not depend on
    // the buffer it was made from.
    TestMessage(std::uint32_t id, MsgFlags flags, std::vector<std::uint8_t> params = {}, ViewId view = {},
                std::uint32_t key = 0)
        : mId(id), mFlags(flags), mParams(std::move(params)), mView(view), mKey(key)
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        // Only IUnknown and IMessage are answered, and both get the IMessage face, since the
        // Counted base carries no interface.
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
    // An empty parameter block is reported as a null pointer rather than as a pointer to zero
    // bytes, while GetMsgParamsSize gives 0.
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
    // mSender keeps the latest sender and mSenders keeps each one in order, so a test can follow a
    // message passed along a chain of handlers.
    HRESULT SetMsgSender(IMessageHandler* sender) override
    {
        mSender = sender;
        mSenders.push_back(sender);
        return S_OK;
    }
    // Returns 0xFFFF when the handler is not in mTargets. If it appears more than once, the loop
    // runs to the end and the last index wins: targets {a, b, a} give 2 for a.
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
    // Filled by the test; the message itself never adds to it.
    std::vector<IMessageHandler*> mTargets;
};

// A class object that lives for the whole program and answers one interface besides its own.
template <class I, std::uint32_t kId>
class ProgramClassObject : public ICAFClassObject, public I {
public:
    // No reference is taken on a successful query, because AddRef and Release below return fixed
    // values and the object is not freed through them.
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ICAFClassObject))
            *out = static_cast<ICAFClassObject*>(this);
        else if (IsEqualGUID(iid, I::GetIID()) && mAvailable)
            *out = static_cast<I*>(this);
        else
            return E_NOINTERFACE;
        return S_OK;
    }
    // Fixed counts mean that no sequence of framework calls can bring the object to zero, which
    // fits objects owned by program-lifetime storage.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT GetTypeId(std::uint32_t* typeId) const override
    {
        *typeId = kId;
        return S_OK;
    }
    HRESULT GetCategory(const _GUID** category) const override
    {
        *category = nullptr;
        return S_OK;
    }
    HRESULT GetObjectName(ICAFString** name) const override
    {
        CAF::String("host class object").GetADIStringI(name);
        return S_OK;
    }

    // A host without this service: the class object does not answer I.
    bool mAvailable = true;
};

// The standard message factory, registered once per framework start. The
// framework keeps it as a plain pointer, so it lives for the whole program.
class TestMsgFactory : public ProgramClassObject<IStandardMsgFactory, IStandardMsgFactory::kClassId> {
public:
    static TestMsgFactory& Instance()
    {
        // Made with new and never deleted, so it outlives both the framework's cleanup and static
        // destruction. The function-local static is initialised only once.
        static TestMsgFactory* factory = new TestMsgFactory();
        return *factory;
    }

    // Registers the factory with the running framework's object factory.
    static void Register()
    {
        // The object factory comes from ObjectFactoryAccessor, so this needs the framework already
        // started.
        ObjectFactoryAccessor::Get()->RegisterClassObject(static_cast<ICAFClassObject*>(&Instance()));
    }

    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT CreateParamMessage(std::uint32_t id, MsgFlags flags, ViewId view, std::uint32_t key,
                               const void* params, IMessage** out) override
    {
        // The copied range runs from params to params plus CAF::ParamBlockSize(params) bytes.
        const auto* bytes = static_cast<const std::uint8_t*>(params);
        return HandOut(new TestMessage(id, flags, {bytes, bytes + CAF::ParamBlockSize(params)}, view, key),
                       out);
    }
    HRESULT CreateBinaryMessage(std::uint32_t id, MsgFlags flags, ViewId view, std::uint32_t key,
                                std::uint32_t size, const void* bytes, IMessage** out) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        // Copies exactly size bytes. A size of 0 makes a message with no parameters, whose
        // GetMsgParams then reports null.
        return HandOut(new TestMessage(id, flags, {begin, begin + size}, view, key), out);
    }
    HRESULT CreateMessage(std::uint32_t id, MsgFlags flags, ViewId view, std::uint32_t key,
                          IMessage** out) override
    {
        return HandOut(new TestMessage(id, flags, {}, view, key), out);
    }

    // Counts the messages made through any of the three Create calls.
    int mCreated = 0;

private:
    HRESULT HandOut(TestMessage* message, IMessage** out)
    {
        // The new message starts at zero references. This AddRef makes the caller's pointer its
        // one reference, so the caller's single Release frees it and lowers TestMessage::Live().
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
        // Only a TestMessage carries a view this object can read. Any other IMessage is recorded
        // with a default ViewId.
        const auto* test = dynamic_cast<const TestMessage*>(message);
        mReceived.push_back({id, test ? test->mView : ViewId{}});
        // Recording happens before the base handler runs, so the id is in mReceived whatever the
        // base dispatch returns.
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
    // Give takes a reference on the parent for the caller, or hands out null with S_OK when there
    // is no parent.
    HRESULT GetParentDocument(IDocument** out) override { return Give(mParent.Get(), out); }
    HRESULT GetRootDocument(IDocument** out) override
    {
        // Walks up the parent chain recursively, and the topmost document answers with itself, so
        // a root R and its child both answer R.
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
    // Counts every call, repeats included, and leaves mSite only when a site is set and
    // mLeavesSiteOnClose is true. A test clears that flag to keep the document in its site after
    // Close.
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
    // Answers "no such object" as a success: the out pointer is null and the result is S_OK.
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
        // A command-handler query goes to the held handler, so the interface returned belongs to
        // that object, not to the view. Without a handler the query falls through to AnswerFaces
        // and fails.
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
    // With no document, the out pointer is null and the result is still S_OK.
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
        // Passes this as the outer object of the aggregate. mInner receives the aggregate's own
        // IUnknown, which Release drops when this object goes.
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
        // Every interface except IUnknown and IViewClass comes from the aggregate. Before
        // Aggregate has run, those queries fail with E_NOINTERFACE.
        return mInner ? mInner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    // The count is held up while the aggregate goes: its calls reach this object.
    ULONG Release() override
    {
        const int count = --mRefs;
        if (count == 0) {
            // Setting the count to 1 before the inner object is released means an AddRef and
            // Release pair made back through this object moves it 1 to 2 to 1 and never to 0
            // again, so the object is not deleted twice during its own teardown.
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

    // A borrowed pointer with no reference taken, valid only while this view class lives.
    IUnknown* Inner() const { return mInner; }

private:
    CAF::String mName;
    ViewClassFlags mFlags;
    IUnknown* mInner = nullptr;
    int mRefs = 0;
};

// ---- document hosts

// The events a host view or test wants from a document.
inline constexpr std::uint32_t kDocumentNamedEvent = 0x80050000u;
inline constexpr std::uint32_t kUpdateViewsEvent = 0x80050002u;
inline constexpr std::uint32_t kRevertEvent = 0x80050005u;

// A view of a document: a message handler and observer of its document, with
// a window when asked. Hooks let a test act from inside the host's calls.
class HostView : public IView,
                 public IDocView,
                 public IClientWindow,
                 public CAF::EventHandler,
                 public Counted<HostView> {
public:
    HostView(ViewId id, IDocument* document, bool window) : mId(id), mDocument(document), mWindow(window) {}

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        IUnknown* face = nullptr;
        // IClientWindow is answered only when the view was made with a window, so tests can cover
        // views both with and without one.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IView))
            face = static_cast<IView*>(this);
        else if (IsEqualGUID(iid, IID_IDocView))
            face = static_cast<IDocView*>(this);
        else if (IsEqualGUID(iid, IID_IClientWindow) && mWindow)
            face = static_cast<IClientWindow*>(this);
        else if (IsEqualGUID(iid, IID_IMessageHandler))
            face = static_cast<IMessageHandler*>(this);
        else if (IsEqualGUID(iid, IID_IObserver))
            face = static_cast<IObserver*>(this);
        else if (IsEqualGUID(iid, IID_ICAFCommandHandler))
            face = static_cast<ICAFCommandHandler*>(this);
        else
            return E_NOINTERFACE;
        face->AddRef();
        *out = face;
        return S_OK;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT GetViewId(ViewId* id) override
    {
        *id = mId;
        return S_OK;
    }
    HRESULT Close() override
    {
        ++mCloses;
        // The hook runs after the count is raised, so it sees this call already counted and may
        // act on the host from inside Close.
        if (onClose)
            onClose();
        return S_OK;
    }
    HRESULT SetIndex(unsigned int index) override
    {
        mIndex = index;
        return S_OK;
    }
    HRESULT GetDocument(IDocument** out) override
    {
        *out = mDocument.Get();
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }
    // Counts the request and hands back no object.
    HRESULT BringToFront(IUnknown** out) override
    {
        ++mFronts;
        *out = nullptr;
        return S_OK;
    }

    HRESULT RegisterEvents(ISubject* subject) override
    {
        // Subscribes this view as the observer of exactly the three events declared above, each
        // with 0 as the last argument.
        for (std::uint32_t event : {kDocumentNamedEvent, kUpdateViewsEvent, kRevertEvent})
            subject->RegisterEvent(static_cast<IObserver*>(this), event, 0);
        return S_OK;
    }
    HRESULT Notify(ISubject*, std::uint32_t event, std::uint32_t, void*) override
    {
        // Every event is recorded before the hook runs, including events this view did not
        // register for itself.
        mEvents.push_back(event);
        if (onNotify)
            onNotify(event);
        return S_OK;
    }
    HRESULT DispatchADIMessage(const IMessage* message) override
    {
        std::uint32_t id = 0;
        message->GetMsgId(&id);
        mMessages.push_back(id);
        // The id is logged first, so it is there whatever the base dispatch returns.
        return CAF::EventHandler::DispatchADIMessage(message);
    }

    ViewId mId;
    // Holds a reference on its document for the view's whole life; it may be null.
    COMPtr<IDocument> mDocument;
    bool mWindow;
    int mCloses = 0;
    int mFronts = 0;
    // 0xFFFFFFFF marks that SetIndex has not yet been called.
    unsigned int mIndex = 0xFFFFFFFFu;
    std::vector<std::uint32_t> mEvents;
    std::vector<std::uint32_t> mMessages;
    std::function<void()> onClose;
    std::function<void(std::uint32_t)> onNotify;
};

// A host view class: makes HostViews of its id and keeps them in mViews.
class HostViewClass : public IDocViewClass, public Counted<HostViewClass> {
public:
    HostViewClass(std::uint32_t id, ViewClassFlags flags, bool window = true)
        : mId(id), mFlags(flags), mWindow(window)
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerFaces<IDocViewClass, IViewClass>(this, iid, out);
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT GetId(std::uint32_t* id) override
    {
        *id = mId;
        return S_OK;
    }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT GetName(ICAFString** name) override
    {
        CAF::String("view").GetADIStringI(name);
        return S_OK;
    }
    HRESULT GetMenuInfo(void**, ViewMenuInfo*) override { return E_NOTIMPL; }
    HRESULT GetFlags(ViewClassFlags* flags) override
    {
        *flags = mFlags;
        return S_OK;
    }
    // The views are numbered in order of creation.
    HRESULT CreateDocView(IDocument* document, IDocView** out) override
    {
        *out = nullptr;
        // When a test sets mMakesNoView, creation fails with E_FAIL and a null out pointer, and
        // mMade does not advance.
        if (mMakesNoView)
            return E_FAIL;
        // Views are numbered by mMade: a class with id 7 makes ViewId{7,0}, then ViewId{7,1}. Each
        // view takes this class's window setting, which decides whether it answers IClientWindow.
        auto* view = new HostView(ViewId{mId, static_cast<std::uint32_t>(mMade++)}, document, mWindow);
        // The new view starts at zero references. This AddRef is the caller's one reference, taken
        // before the hook sees the view so that the hook may AddRef and Release it without freeing
        // it.
        view->AddRef();
        *out = view;
        if (onCreate)
            onCreate(view);
        return S_OK;
    }

    std::uint32_t mId;
    ViewClassFlags mFlags;
    bool mWindow;
    bool mMakesNoView = false;
    int mMade = 0;
    std::function<void(HostView*)> onCreate;
};

// A host document class with its view classes, named by a class GUID.
class HostDocClass : public ICustomDocClass2, public IDocumentClass, public Counted<HostDocClass> {
public:
    explicit HostDocClass(const _GUID& guid, std::vector<HostViewClass*> viewClasses = {}) : mGuid(guid)
    {
        for (HostViewClass* viewClass : viewClasses)
            mViewClasses.push_back(viewClass);
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        IUnknown* face = nullptr;
        // ICustomDocClass and ICustomDocClass2 share one face, so a caller asking for the older
        // interface gets the newer one.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ICustomDocClass)
            || IsEqualGUID(iid, IID_ICustomDocClass2))
            face = static_cast<ICustomDocClass2*>(this);
        else if (IsEqualGUID(iid, IID_IDocumentClass))
            face = static_cast<IDocumentClass*>(this);
        else
            return E_NOINTERFACE;
        face->AddRef();
        *out = face;
        return S_OK;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    // ---- ICustomDocClass2
    HRESULT GetClassName(ICAFString** name) override
    {
        CAF::String("document").GetADIStringI(name);
        return S_OK;
    }
    HRESULT GetFlags(unsigned int* flags) override
    {
        *flags = 0;
        return S_OK;
    }
    // Documents cannot be made through this class: the out pointer is cleared and E_NOTIMPL is
    // returned.
    HRESULT CreateDocument(IDocManager*, IDocumentSite*, unsigned int, IUnknown** document) override
    {
        *document = nullptr;
        return E_NOTIMPL;
    }
    HRESULT OnRegister(IDocumentClass*) override { return S_OK; }
    HRESULT OnClose() override { return S_OK; }
    HRESULT GetMaxDocuments(std::int64_t* count) override
    {
        *count = 100;
        return S_OK;
    }
    HRESULT OnAppStartup() override { return S_OK; }
    HRESULT GetClassGuid(const _GUID** guid) override
    {
        *guid = &mGuid;
        return S_OK;
    }

    // ---- IDocumentClass
    HRESULT GetApplication(ICAFApplication** out) override
    {
        *out = nullptr;
        return S_OK;
    }
    HRESULT GetPrimaryViewClass(IDocViewClass** out) override
    {
        *out = nullptr;
        return S_FALSE;
    }
    HRESULT GetViewClass(unsigned int id, IDocViewClass** out) override
    {
        // A linear search by id in which the first view class with a matching id wins. A missing
        // id gives E_FAIL and leaves the out pointer as it was.
        for (const COMPtr<HostViewClass>& viewClass : mViewClasses) {
            if (viewClass->mId == id) {
                *out = viewClass.Get();
                viewClass->AddRef();
                return S_OK;
            }
        }
        return E_FAIL;
    }
    HRESULT ForEachViewClass(IViewClassAction*) override { return S_OK; }
    HRESULT EnumViewClasses(IEnumViewClasses** out) override
    {
        // The enumerator lists the view classes in the order they were given to the constructor.
        auto* list = new utl::InterfaceContainerWithIEnum<IDocViewClass, IEnumViewClasses>();
        for (const COMPtr<HostViewClass>& viewClass : mViewClasses)
            list->Add(viewClass.Get());
        *out = list->GetEnum();
        return S_OK;
    }
    HRESULT RegisterChildDocuments(const _GUID*) override { return S_OK; }
    HRESULT RegisterChildDocClass(IDocumentClass*) override { return S_OK; }
    HRESULT EnumChildDocClasses(IEnumDocumentClasses** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT EnumFileTypes(unsigned long, IEnumDocFileDescr** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT AddFileDescriptor(IDocFileDescr*) override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT OnActivateDoc(IDocument* document) override
    {
        // Activated documents are kept as plain pointers with no reference, for comparison only.
        mActivated.push_back(document);
        return S_OK;
    }
    HRESULT RegisterOleDocumentClass(short) override { return S_OK; }

    _GUID mGuid;
    std::vector<COMPtr<HostViewClass>> mViewClasses;
    std::vector<IDocument*> mActivated;
};

// A host document: answers ICustomDocument, IFileDocument and its own
// handler faces, and passes every other query to its document base.
class HostDocument : public CAF::FileDocument, public Counted<HostDocument> {
public:
    HostDocument(IDocumentSite* site, ICustomDocClass* documentClass, bool root)
        : CAF::FileDocument(nullptr, site, documentClass, root)
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        IUnknown* face = nullptr;
        // The document's own faces are checked first, and IUnknown maps to ICustomDocument, so
        // every IUnknown query yields one pointer.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ICustomDocument))
            face = static_cast<ICustomDocument*>(this);
        else if (IsEqualGUID(iid, IID_IFileDocument))
            face = static_cast<IFileDocument*>(this);
        else if (IsEqualGUID(iid, IID_IMessageHandler))
            face = static_cast<IMessageHandler*>(this);
        else if (IsEqualGUID(iid, IID_IObserver))
            face = static_cast<IObserver*>(this);
        else if (IsEqualGUID(iid, IID_ICAFCommandHandler))
            face = static_cast<ICAFCommandHandler*>(this);
        if (face) {
            face->AddRef();
            *out = face;
            return S_OK;
        }
        // Anything else is looked up in the document base, where a failure and a null answer both
        // become E_NOINTERFACE. A face that is found gets a reference here before it is handed
        // out.
        if (FAILED(GetInnerInterface(iid, out)) || !*out)
            return E_NOINTERFACE;
        static_cast<IUnknown*>(*out)->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++mRefs); }
    // The count is held up while the document base goes: its calls reach this object.
    ULONG Release() override
    {
        const int count = --mRefs;
        if (count == 0) {
            // The same guard as in TestViewClass: the base destructor runs with the count at 1, so
            // calls it makes back through AddRef and Release cannot bring the count to 0 and
            // delete the object again.
            mRefs = 1;
            delete this;
        }
        return static_cast<ULONG>(count);
    }

    // Counts the call and runs the hook; the FileDocument base's Close is not called from here.
    HRESULT Close() override
    {
        ++mCloses;
        if (onClose)
            onClose();
        return S_OK;
    }
    HRESULT OnExecuteAction() override
    {
        ++mExecuted;
        return S_OK;
    }

    // Exposes the count so a test can check the references that the framework and its views hold
    // on the document.
    int Refs() const { return mRefs; }

    int mCloses = 0;
    int mExecuted = 0;
    std::function<void()> onClose;

private:
    int mRefs = 0;
};

// The document manager's stand-in: the site of root documents and the root of
// their message handlers, with the test application.
class HostDocManager : public IDocManager, public CAFCore::DocumentSite, public CAF::MessageHandler {
public:
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        IUnknown* face = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDocManager))
            face = static_cast<IDocManager*>(this);
        else if (IsEqualGUID(iid, IID_IDocumentSite))
            face = static_cast<IDocumentSite*>(this);
        else if (IsEqualGUID(iid, IID_IMessageHandler))
            face = static_cast<IMessageHandler*>(this);
        else
            return E_NOINTERFACE;
        face->AddRef();
        *out = face;
        return S_OK;
    }
    // Lives for the whole program.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    // Hands out mApplication with a reference, or null with S_OK if DocumentHostEnvironment::SetUp
    // has not set it.
    HRESULT GetApplication(ICAFApplication** out) override
    {
        *out = mApplication;
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }
    // Documents ask their manager for the application only.
    HRESULT GetActiveView(IDocView**) override { return E_NOTIMPL; }
    HRESULT GetActiveRootDocument(IDocument**) override { return E_NOTIMPL; }
    HRESULT GetActiveDocument(IDocument**) override { return E_NOTIMPL; }
    HRESULT RegisterDocumentClass(IDocumentClass*) override { return E_NOTIMPL; }
    HRESULT RegisterDocumentClasses(const _GUID*) override { return E_NOTIMPL; }
    HRESULT GetRegisteredDocClassCount(unsigned long*) override { return E_NOTIMPL; }
    HRESULT GetDocumentClassByName(ICAFString*, IDocumentClass**) override { return E_NOTIMPL; }
    HRESULT GetDocumentClass(const _GUID*, IDocumentClass**) override { return E_NOTIMPL; }
    HRESULT EnumDocumentClasses(IEnumDocumentClasses**) override { return E_NOTIMPL; }
    HRESULT EnumFileDescriptions(unsigned long, IEnumDocFileDescr**) override { return E_NOTIMPL; }
    HRESULT NewDocument(const _GUID*, IDocument**) override { return E_NOTIMPL; }
    HRESULT OpenDocument(ICAFString*, unsigned int, unsigned int, IDocument**) override { return E_NOTIMPL; }
    HRESULT CloseCurrentDoc() override { return E_NOTIMPL; }
    HRESULT CloseAllDocuments() override { return E_NOTIMPL; }
    HRESULT Close() override { return E_NOTIMPL; }
    // Documents are listed from the DocumentSite base, where root documents are added and removed.
    HRESULT EnumDocuments(IEnumDocuments** out) override { return CAFCore::DocumentSite::EnumDocuments(out); }
    HRESULT GetViewClassByName(ICAFString*, IViewClass**) override { return E_NOTIMPL; }
    HRESULT GetDocumentByName(ICAFString*, IDocument**) override { return E_NOTIMPL; }
    HRESULT NotifyAppStartup() override { return E_NOTIMPL; }

    // Not referenced; DocumentHostEnvironment::SetUp points it at the program's HostApplication.
    ICAFApplication* mApplication = nullptr;
};

// The client window site class: records each window it is asked to place.
class HostWindowSiteClass : public ProgramClassObject<IClientWindowSiteClass, kClientWindowSiteClassId> {
public:
    // Each request is logged with its flag and window, and no site object is made, so the caller
    // receives null with S_OK.
    HRESULT CreateSite(bool flag, IClientWindow* window, IUnknown** site) override
    {
        mPlaced.push_back({flag, window});
        *site = nullptr;
        return S_OK;
    }
    HRESULT GetActiveSite(IClientWindowSite** out) override
    {
        *out = nullptr;
        return S_FALSE;
    }

    struct Placement {
        bool flag;
        // A borrowed pointer, kept for comparison only.
        IClientWindow* window;
    };
    std::vector<Placement> mPlaced;
};

// A macro: a name, a menu text and its messages.
class HostMacro : public IMacro, public IMessageContainer, public Counted<HostMacro> {
public:
    HostMacro(const char* name, std::vector<COMPtr<IMessage>> messages = {})
        : mName(name), mMessages(std::move(messages))
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerFaces<IMacro, IMessageContainer>(this, iid, out);
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    HRESULT GetName(ICAFString** name) override
    {
        mName.GetADIStringI(name);
        return S_OK;
    }
    // The menu text is the macro's name as well.
    HRESULT GetMenuText(ICAFString** text) override
    {
        mName.GetADIStringI(text);
        return S_OK;
    }
    HRESULT GetBitmap(void** bitmap) override
    {
        *bitmap = nullptr;
        return S_OK;
    }
    HRESULT GetAccelerator(std::uint32_t* packedKey) override
    {
        *packedKey = 0;
        return S_OK;
    }
    HRESULT GetCount(unsigned int* count) override
    {
        *count = static_cast<unsigned int>(mMessages.size());
        return S_OK;
    }
    // An index past the end yields null and E_FAIL. A valid index hands out the stored message
    // with a new reference.
    HRESULT GetMessage(unsigned int index, IMessage** out) override
    {
        *out = index < mMessages.size() ? mMessages[index].Get() : nullptr;
        if (*out)
            (*out)->AddRef();
        return *out ? S_OK : E_FAIL;
    }

    CAF::String mName;
    std::vector<COMPtr<IMessage>> mMessages;
};

// The macro player (class 0x80000015): plays a macro by sending its messages
// to mTarget, and records every call.
class HostMacroPlayer : public ProgramClassObject<IMacroPlayer, kMacroPlayerClassId> {
public:
    // Reports playing while mPlaying is set or while Send is dispatching, so a handler reached
    // during playback sees 1 even if the test never set mPlaying.
    HRESULT IsPlaying(short* playing) override
    {
        *playing = mPlaying || mDepth > 0 ? 1 : 0;
        return S_OK;
    }
    HRESULT Play(IMessageContainer* messages, IMacroBlockTerminationCondition* condition) override
    {
        mCalls.push_back("Play");
        mConditions.push_back(condition);
        // The hook runs before any message is sent, so a test can change mTarget or mPlaying, or
        // check state, at the moment playback begins.
        if (onPlay)
            onPlay();
        Send(messages);
        return S_OK;
    }
    HRESULT PlayBlock(IMessageContainer* messages, IMacroBlockTerminationCondition* condition) override
    {
        mCalls.push_back("PlayBlock");
        mConditions.push_back(condition);
        // The condition is asked once, with 1, before any message is sent. If it leaves the answer
        // unset, -1 is recorded, and the messages are sent whatever it answers.
        if (condition) {
            short go = -1;
            condition->Continue(1, &go);
            mContinues.push_back(go);
        }
        Send(messages);
        return S_OK;
    }

    // Clears the logs, target and hook and makes the player answer IMacroPlayer again, so one
    // test's setup does not carry into the next on this program-lifetime object.
    void Reset()
    {
        mCalls.clear();
        mConditions.clear();
        mContinues.clear();
        mPlaying = false;
        mTarget = nullptr;
        mAvailable = true;
        onPlay = nullptr;
    }

    bool mPlaying = false;
    int mDepth = 0;
    // Not referenced; Send does nothing while it is null.
    IMessageHandler* mTarget = nullptr;
    std::vector<std::string> mCalls;
    std::vector<IMacroBlockTerminationCondition*> mConditions;
    std::vector<short> mContinues;
    std::function<void()> onPlay;

private:
    void Send(IMessageContainer* messages)
    {
        if (!mTarget || !messages)
            return;
        // mDepth counts nested Sends: a message whose handler plays another macro raises it to 2,
        // and IsPlaying stays 1 until the outer loop ends.
        ++mDepth;
        unsigned int count = 0;
        // The count is read once, so messages added to the container during playback are not sent.
        messages->GetCount(&count);
        for (unsigned int i = 0; i < count; ++i) {
            COMPtr<IMessage> message;
            messages->GetMessage(i, message.Receive());
            // Messages the container cannot supply are skipped, and the rest are still sent.
            if (message.IsValid())
                mTarget->DispatchADIMessage(message.Get());
        }
        --mDepth;
    }
};

// The macro recorder class object, which reports recording exactly as the test sets mRecording.
class HostMacroRecorder : public ProgramClassObject<IMacroRecorder, kMacroRecorderClassId> {
public:
    HRESULT IsRecording(short* recording) override
    {
        *recording = mRecording ? 1 : 0;
        return S_OK;
    }

    bool mRecording = false;
};

// The macro player class (class 0x80000025), absent until a test makes it
// available: it hands out the program's player and notes the handler.
class HostMacroPlayerClass : public ProgramClassObject<IMacroPlayerClass, kMacroPlayerClassClassId> {
public:
    // Starts unavailable, so queries for IMacroPlayerClass fail until a test sets mAvailable; this
    // models a host without the player class.
    HostMacroPlayerClass() { mAvailable = false; }

    // Logs each handler and hands out mPlayer with a reference. With no player set, the caller
    // gets null and still S_OK.
    HRESULT CreatePlayer(IMessageHandler* handler, IMacroPlayer** out) override
    {
        mHandlers.push_back(handler);
        *out = mPlayer;
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }

    IMacroPlayer* mPlayer = nullptr;
    std::vector<IMessageHandler*> mHandlers;
};

// Records every message the processor hands out, before its target sees it.
class MessageHook : public CAF::MessageHandler, public CountedUnknown {
public:
    // Answers no interface, not even IUnknown, so the hook is reached only through a pointer a
    // test passes.
    HRESULT QueryInterface(const _GUID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return Up(); }
    ULONG Release() override { return Down(); }

    // Returns S_OK without calling the base handler's dispatch, so the message goes no further
    // than this log.
    HRESULT DispatchADIMessage(const IMessage* message) override
    {
        std::uint32_t id = 0;
        message->GetMsgId(&id);
        mIds.push_back(id);
        return S_OK;
    }

    std::vector<std::uint32_t> mIds;
};

// The application of the document host, living for the whole program.
class HostApplication : public ICAFApplication, public CAF::MessageHandler {
public:
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerFaces<ICAFApplication, IMessageHandler>(this, iid, out);
    }
    // Fixed counts as in ProgramClassObject, because this object is a member of DocumentHost and
    // is never freed through Release.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT GetMessageParent(IUnknown** out) override
    {
        *out = nullptr;
        return S_OK;
    }
    HRESULT OnDocumentClassRegistered(IDocumentClass*) override { return S_OK; }
};

// What a program registers as the host of documents: the application, the
// document manager, the document base class object and the host's services.
struct DocumentHost {
    static DocumentHost& Get()
    {
        // Heap-allocated and never deleted, so its members outlive the framework's cleanup and
        // static destruction even if the framework still holds pointers to them.
        static DocumentHost* host = new DocumentHost();
        return *host;
    }

    // The members sit by value in the one DocumentHost, and their addresses are what SetUp
    // registers.
    HostApplication mApplication;
    HostDocManager mManager;
    HostWindowSiteClass mWindowSites;
    HostMacroPlayer mPlayer;
    HostMacroPlayerClass mPlayerClass;
    HostMacroRecorder mRecorder;
};

// Registers the host objects once per test program and, at the end, checks that no counted host
// document, view, view class, document class or macro is left alive.
class DocumentHostEnvironment : public ::testing::Environment {
public:
    // Needs the framework running. gtest sets environments up in the order they were added and
    // tears them down in reverse, so this one must be added after FrameworkEnvironment.
    void SetUp() override
    {
        DocumentHost& host = DocumentHost::Get();
        IObjectFactory* factory = ObjectFactoryAccessor::Get();
        // The manager's application is set before the document base class object is made, since
        // that object receives both the application and the manager.
        host.mManager.mApplication = &host.mApplication;
        factory->RegisterClassObject(new CAFCore::DocumentAggBaseClass(&host.mApplication, &host.mManager));
        factory->RegisterClassObject(static_cast<ICAFClassObject*>(&host.mWindowSites));
        factory->RegisterClassObject(static_cast<ICAFClassObject*>(&host.mPlayer));
        factory->RegisterClassObject(static_cast<ICAFClassObject*>(&host.mRecorder));
        // The player class must know its player before it is registered, or CreatePlayer would
        // hand out null.
        host.mPlayerClass.mPlayer = &host.mPlayer;
        factory->RegisterClassObject(static_cast<ICAFClassObject*>(&host.mPlayerClass));
    }

    // Runs before the framework is cleaned up: every host object must be gone by then.
    void TearDown() override
    {
        // No root document may remain in the manager's site.
        EXPECT_EQ(DocumentHost::Get().mManager.GetDocumentCount(), 0u);
        // Each count comes from Counted<T>::Live(). A nonzero count means an object of that type
        // never had its references brought back to zero.
        EXPECT_EQ(HostDocument::Live(), 0);
        EXPECT_EQ(HostView::Live(), 0);
        EXPECT_EQ(HostViewClass::Live(), 0);
        EXPECT_EQ(HostDocClass::Live(), 0);
        EXPECT_EQ(HostMacro::Live(), 0);
    }
};

} // namespace ks::test
