/*
 * Implements the document class side of the framework. DocClassBase keeps registered view classes,
 * child document classes and file descriptors, answers lookups and enumerations over them, and
 * forwards commands it cannot handle to the document it last saw activated. RootDocClassBase adds
 * a link to the application's message parent, an optional extension object whose interfaces it
 * also answers, and a View menu built after registration from every view class in the tree that is
 * flagged for it. Choosing one of those commands sends a create-view message with the matching
 * view class id. DocumentClassAggBaseClass builds either a root or a child class base as an
 * aggregate inside a host document class and hands it the application.
 */
#include "CAF/CAFCore/CafCoreDocClassBase.h"

#include "CAF/CAFCore/CafCoreDocBase.h"
#include "CAF/CAFCore/viewclassaggbase.h"
#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/IDocument.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "MacWin/atl/CComAggObject.h"
#include "util/COMPtr.h"
#include "util/InterfaceContainerWithIEnum.h"

#include <typeinfo>

namespace CAFCore {

namespace {

using ExtensionClassAccessor =
    ObjectFactoryClassObjectAccessor<IGenericClassObject, StaticTypeIdClass<0x80000001u>>;

using FirstViewCommandId = CmdIdClass<&GUID_RootDocClassBase, 0u>;
using EndViewCommandId = CmdIdClass<&GUID_RootDocClassBase, kViewMenuCommandCount>;

// GetMenuInfo returning S_FALSE, like E_NOTIMPL, means the view class supplies no help hint, tool
// tip or accelerator for its command.
constexpr HRESULT kNoMenuInfo = S_FALSE;

const char16_t* Units(const CAF::String& text)
{
    // The units belong to text, so the pointer is valid only while that string lives.
    return text.Rep()->Units();
}

// Adds every element of the list to a new enumerable copy and hands out its enumerator.
template <class I, class IEnum>
IEnum* EnumerateCopy(const utl::InterfaceArray<I>& list)
{
    // The copy does not follow the list, so later registrations do not change an enumeration in
    // progress; the enumerator goes to the caller.
    auto* copy = new utl::InterfaceContainerWithIEnum<I, IEnum>();
    for (I* element : list)
        copy->Add(element);
    return copy->GetEnum();
}

// Walks the view classes of a class tree and makes a View-menu command for
// each one that asks for it, until the menu is full.
class ViewMenuBuilder : public IViewClassAction, public CAFObjectDiags {
public:
    ViewMenuBuilder(CAF::CommandGroup& group, utl::Array<CAFId, true, true>& viewIds)
        : mGroup(group), mViewIds(viewIds)
    {
        Init(typeid(ViewMenuBuilder).name());
    }
    ~ViewMenuBuilder() override = default;

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return CAF::AnswerQuery<IViewClassAction>(this, iid, out, {&IID_IViewClassAction});
    }
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override
    {
        // The count is copied before delete so the return value does not read freed memory.
        const ULONG count = --mRefCount;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT Execute(IDocViewClass* viewClass) override
    {
        ICAFString* nameText = nullptr;
        viewClass->GetName(&nameText);
        const CAF::String name = CAF::AdoptString(nameText);
        ViewClassFlags flags = 0;
        viewClass->GetFlags(&flags);
        // Classes not flagged for the menu, and every class once kViewMenuCommandCount commands
        // exist, are skipped; the walk still goes on because S_OK is returned.
        if ((flags & kViewMenuViewClass) == 0 || mNextNumber >= kViewMenuCommandCount)
            return S_OK;
        // Example: a view class named Graph gets the command text Window|Graph^VIEWS.
        CAF::String text("Window|");
        text += name;
        text += "^VIEWS";
        void* resource = nullptr;
        ViewMenuInfo info;
        const HRESULT menuInfo = viewClass->GetMenuInfo(&resource, &info);
        // Commands are numbered from 0 in walk order, and each view class id is added to mViewIds
        // at the same position as its command's number, which CmCreateNewView relies on.
        auto* command = new CAF::Command(mNextNumber++, text);
        // Describe runs only when the view class actually supplied menu info.
        if (ICAFCommand* face = command->Get(); face && menuInfo != kNoMenuInfo && menuInfo != E_NOTIMPL)
            Describe(face, resource, info);
        mGroup.Add(command);
        std::uint32_t viewClassId = 0;
        viewClass->GetId(&viewClassId);
        mViewIds.Add(CAFId(viewClassId));
        return S_OK;
    }

private:
    static void Describe(ICAFCommand* command, void* resource, const ViewMenuInfo& info)
    {
        // A zero string id leaves the help hint or tool tip unset; the accelerator is always set
        // from info.
        if (info.mHelpHintId != 0)
            command->SetHelpHint(Units(CAF::String(resource, info.mHelpHintId, 255)));
        if (info.mToolTipId != 0)
            command->SetToolTip(Units(CAF::String(resource, info.mToolTipId, 255)));
        command->SetToolBarInfo(u"", u"VIEWS");
        command->SetAccelerator(info.mKey);
    }

    ULONG mRefCount = 0;
    CAF::CommandGroup& mGroup;
    // These refer to the root class's command group and id list, so the builder must not outlive
    // that class.
    utl::Array<CAFId, true, true>& mViewIds;
    std::uint16_t mNextNumber = 0;
};

} // namespace

// ---- DocClassBase

CAF::TableEntry DocClassBase::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::LastTableEntry(),
};

DocClassBase::DocClassBase()
    : mViewClasses(32, 0, 32, true, true), mChildClasses(32, 0, 32, true, true),
      mFileDescriptors(32, 0, 32, true, true)
{
}

DocClassBase::~DocClassBase()
{
    // The application is released first; each list is then cleared with DeleteRange and its count
    // set to zero.
    if (mApplication)
        mApplication->Release();
    mFileDescriptors.DeleteRange(0, mFileDescriptors.GetCount());
    mFileDescriptors.SetCount(0);
    mChildClasses.DeleteRange(0, mChildClasses.GetCount());
    mChildClasses.SetCount(0);
    mViewClasses.DeleteRange(0, mViewClasses.GetCount());
    mViewClasses.SetCount(0);
}

void DocClassBase::SetApplication(ICAFApplication* application)
{
    // AddRef before Release, so passing the current application again keeps it alive.
    if (application)
        application->AddRef();
    if (mApplication)
        mApplication->Release();
    mApplication = application;
}

HRESULT DocClassBase::GetApplication(ICAFApplication** out)
{
    if (!out)
        return E_POINTER;
    *out = mApplication;
    if (mApplication)
        mApplication->AddRef();
    return S_OK;
}

HRESULT DocClassBase::GetPrimaryViewClass(IDocViewClass** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Walks a copy of the list and returns the first view class flagged as primary, with a new
    // reference; S_FALSE with null when there is none.
    for (IDocViewClass* viewClass : utl::InterfaceArray<IDocViewClass>(mViewClasses)) {
        ViewClassFlags flags = 0;
        viewClass->GetFlags(&flags);
        if (flags & kPrimaryViewClass) {
            viewClass->AddRef();
            *out = viewClass;
            return S_OK;
        }
    }
    return S_FALSE;
}

// Unlike GetPrimaryViewClass, an unknown id returns E_FAIL and leaves out unwritten.
HRESULT DocClassBase::GetViewClass(unsigned int id, IDocViewClass** out)
{
    if (!out)
        return E_POINTER;
    for (IDocViewClass* viewClass : utl::InterfaceArray<IDocViewClass>(mViewClasses)) {
        std::uint32_t viewClassId = 0;
        viewClass->GetId(&viewClassId);
        if (viewClassId == id) {
            viewClass->AddRef();
            *out = viewClass;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT DocClassBase::ForEachViewClass(IViewClassAction* action)
{
    if (!action)
        return E_POINTER;
    // The class's own view classes come first, then each child class's tree depth-first; an action
    // returning S_FALSE stops the whole walk.
    for (IDocViewClass* viewClass : utl::InterfaceArray<IDocViewClass>(mViewClasses)) {
        if (action->Execute(viewClass) == S_FALSE)
            return S_FALSE;
    }
    for (IDocumentClass* child : utl::InterfaceArray<IDocumentClass>(mChildClasses)) {
        if (child->ForEachViewClass(action) == S_FALSE)
            return S_FALSE;
    }
    return S_OK;
}

HRESULT DocClassBase::EnumViewClasses(IEnumViewClasses** out)
{
    if (!out)
        return E_POINTER;
    *out = EnumerateCopy<IDocViewClass, IEnumViewClasses>(mViewClasses);
    return S_OK;
}

HRESULT DocClassBase::RegisterChildDocuments(const _GUID* category)
{
    utl::InterfaceArray<IDocumentClass> classes(32, 0, 32, true, true);
    // Each class object found under the category is registered as a child; results of single
    // registrations are not checked.
    ObjectFactory::GetClassObjects(category, classes);
    for (IDocumentClass* child : classes)
        RegisterChildDocClass(child);
    return S_OK;
}

HRESULT DocClassBase::RegisterChildDocClass(IDocumentClass* child)
{
    if (!child)
        return E_POINTER;
    // Duplicates are not filtered here; the child hears OnRegister only if it answers
    // ICustomDocClass.
    mChildClasses.Add(child);
    COMQPtr<ICustomDocClass> custom(child);
    if (custom.IsValid())
        custom->OnRegister(this);
    return S_OK;
}

HRESULT DocClassBase::EnumChildDocClasses(IEnumDocumentClasses** out)
{
    if (!out)
        return E_POINTER;
    *out = EnumerateCopy<IDocumentClass, IEnumDocumentClasses>(mChildClasses);
    return S_OK;
}

HRESULT DocClassBase::EnumFileTypes(unsigned long mask, IEnumDocFileDescr** out)
{
    if (!out)
        return E_POINTER;
    auto* matching = new utl::InterfaceContainerWithIEnum<IDocFileDescr, IEnumDocFileDescr>();
    for (IDocFileDescr* descriptor : mFileDescriptors) {
        unsigned int flags = 0;
        descriptor->GetFlags(&flags);
        // A descriptor matches when it has every bit of the mask, so mask 0 matches all; example:
        // mask 0x3 takes flags 0x7 but not 0x1.
        if ((static_cast<unsigned long>(flags) & mask) == mask)
            matching->Add(descriptor);
    }
    *out = matching->GetEnum();
    return S_OK;
}

HRESULT DocClassBase::AddFileDescriptor(IDocFileDescr* descriptor)
{
    if (!descriptor)
        return E_POINTER;
    mFileDescriptors.Add(descriptor);
    return S_OK;
}

HRESULT DocClassBase::Close()
{
    // Each child first hears OnClose if it is a custom class, then Close.
    for (IDocumentClass* child : utl::InterfaceArray<IDocumentClass>(mChildClasses)) {
        COMQPtr<ICustomDocClass> custom(child);
        if (custom.IsValid())
            custom->OnClose();
        child->Close();
    }
    // Lists are emptied only after all members were closed, and the loops walk copies, so closing
    // cannot change what is visited.
    mChildClasses.DetachRange(0, mChildClasses.GetCount(), true);
    for (IDocViewClass* viewClass : utl::InterfaceArray<IDocViewClass>(mViewClasses)) {
        COMQPtr<IViewClassAggBase> base(viewClass);
        if (base.IsValid())
            base->Close();
    }
    mViewClasses.DetachRange(0, mViewClasses.GetCount(), true);
    // Dropping the active document ends command forwarding from this class.
    mActiveDocument.Release();
    return S_OK;
}

HRESULT DocClassBase::OnActivateDoc(IDocument* document)
{
    // Replaces any earlier active document; Command and CommandEnable forward to it.
    mActiveDocument = document;
    return S_OK;
}

HRESULT DocClassBase::RegisterOleDocumentClass(short)
{
    return S_OK;
}

HRESULT DocClassBase::CreateViewClassBase(IDocViewClass* viewClass, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!viewClass)
        return E_POINTER;
    // The host's view class becomes the outer object; the base gets the application and is
    // returned with one reference.
    auto* aggregate = new ATL::CComAggObject<ViewClassAggBase>(viewClass);
    aggregate->m_contained.Init(mApplication);
    aggregate->AddRef();
    *out = aggregate;
    return S_OK;
}

HRESULT DocClassBase::RegisterViewClass(IDocViewClass* viewClass)
{
    // Null and already registered view classes are refused, as is one without IViewClassAggBase,
    // which OnRegister needs.
    if (!viewClass || mViewClasses.Find(viewClass) != utl::VoidPtrArray::kNotFound)
        return E_FAIL;
    COMQPtr<IViewClassAggBase> base(viewClass);
    if (!base.IsValid())
        return E_FAIL;
    // The view class is listed before OnRegister, so it is already a member when it is told of its
    // class.
    mViewClasses.Add(viewClass);
    base->OnRegister(this);
    return S_OK;
}

HRESULT DocClassBase::RegisterViewClasses(const _GUID* category)
{
    utl::InterfaceArray<IDocViewClass> classes(32, 0, 32, true, true);
    ObjectFactory::GetClassObjects(category, classes);
    for (IDocViewClass* viewClass : classes)
        RegisterViewClass(viewClass);
    return S_OK;
}

HRESULT DocClassBase::RegisterViewClass(unsigned int classId)
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    if (!factory)
        return E_FAIL;
    COMPtr<IUnknown> found;
    if (FAILED(factory->GetClassObject(classId, IID_IDocViewClass, found.Receive())) || !found.IsValid())
        return E_FAIL;
    // The out pointer holds the IDocViewClass that the class object's query handed out.
    return RegisterViewClass(static_cast<IDocViewClass*>(static_cast<void*>(found.Get())));
}

ICAFCommandHandler* DocClassBase::ActiveDocumentHandler()
{
    // Null when no document was activated or the active one has no command handler; the caller
    // adopts the returned reference.
    COMQPtr<ICAFCommandHandler> handler(mActiveDocument.Get());
    return handler.Detach();
}

HRESULT DocClassBase::Command(unsigned int id)
{
    // This class's own table answers first; anything else goes to the active document's handler,
    // and the result is S_FALSE when there is none.
    if (CAF::EventHandlerBase::Command(id) == S_OK)
        return S_OK;
    COMPtr<ICAFCommandHandler> handler;
    handler.Attach(ActiveDocumentHandler());
    return handler.IsValid() ? handler->Command(id) : S_FALSE;
}

HRESULT DocClassBase::CommandEnable(unsigned int id, ICAFCommandEnabler* enabler)
{
    if (CAF::EventHandlerBase::CommandEnable(id, enabler) == S_OK)
        return S_OK;
    COMPtr<ICAFCommandHandler> handler;
    handler.Attach(ActiveDocumentHandler());
    return handler.IsValid() ? handler->CommandEnable(id, enabler) : S_FALSE;
}

const CAF::TableEntry* DocClassBase::FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target)
{
    return CAF::FindInClassTable(this, rsp_table, trigger, target);
}

void DocClassBase::ExecuteEventHandlerAction(CAF::TableEntryAction& action)
{
    ExecuteActionOnTable(rsp_table, action);
}

// ---- RootDocClassBase

CAF::TableEntry RootDocClassBase::rsp_table[] = {
    CAF::FirstTableEntry(),
    CAF::OnCommandRange<RootDocClassBase>(&FirstViewCommandId::GetId, &EndViewCommandId::GetId,
                                          &RootDocClassBase::CmCreateNewView),
    CAF::OnCommandEnableRange<RootDocClassBase>(&FirstViewCommandId::GetId, &EndViewCommandId::GetId,
                                                &RootDocClassBase::CeCreateNewView),
    CAF::LastTableEntry(),
};

RootDocClassBase::RootDocClassBase()
    : mViewIds(32, 32), mCommandGroup(&GUID_RootDocClassBase, Identity(), Identity())
{
    CreateExtensionObject();
}

RootDocClassBase::~RootDocClassBase()
{
    if (mExtension)
        mExtension->Release();
    if (mApplicationHandler)
        mApplicationHandler->Release();
}

// Without a registered extension class the root class answers its own interfaces only.
void RootDocClassBase::CreateExtensionObject()
{
    IGenericClassObject* extensionClass = ExtensionClassAccessor::Get();
    if (extensionClass)
        extensionClass->CreateObject(nullptr, IID_IUnknown, &mExtension);
}

HRESULT RootDocClassBase::_InternalQueryInterface(const _GUID& iid, void** out)
{
    // Each entry casts to its interface and adds one reference; the null pair ends the table.
    static const ATL::InterfaceMapEntry kEntries[] = {
        {&IID_IDocumentClass,
         [](void* object) -> void* {
             IDocumentClass* face = static_cast<RootDocClassBase*>(object);
             face->AddRef();
             return face;
         }},
        {&IID_ICAFCommandHandler,
         [](void* object) -> void* {
             ICAFCommandHandler* face = static_cast<RootDocClassBase*>(object);
             face->AddRef();
             return face;
         }},
        {&IID_IPostRegNotify,
         [](void* object) -> void* {
             IPostRegNotify* face = static_cast<RootDocClassBase*>(object);
             face->AddRef();
             return face;
         }},
        {&IID_IMessageHandler,
         [](void* object) -> void* {
             IMessageHandler* face = static_cast<RootDocClassBase*>(object);
             face->AddRef();
             return face;
         }},
        {&IID_IViewClassBaseServer,
         [](void* object) -> void* {
             IViewClassBaseServer* face = static_cast<RootDocClassBase*>(object);
             face->AddRef();
             return face;
         }},
        {&IID_ISubject,
         [](void* object) -> void* {
             ISubject* face = static_cast<RootDocClassBase*>(object);
             face->AddRef();
             return face;
         }},
        {nullptr, nullptr},
    };
    const HRESULT hr = ATL::InternalQueryInterface(static_cast<void*>(this), kEntries, iid, out);
    // Only an interface this class lacks is asked of the extension; successes and other failures
    // are returned as they are.
    if (hr != E_NOINTERFACE || !mExtension)
        return hr;
    return mExtension->QueryInterface(iid, out);
}

void RootDocClassBase::Init(ICAFApplication* application)
{
    SetApplication(application);
    // Keeps the application's message handler, if it has one, replacing any kept by an earlier
    // Init.
    COMQPtr<IMessageHandler> applicationHandler(application);
    if (mApplicationHandler)
        mApplicationHandler->Release();
    mApplicationHandler = applicationHandler.Detach();
    // A null application leaves the class without a message parent.
    if (!application)
        return;
    COMPtr<IUnknown> parent;
    application->GetMessageParent(parent.Receive());
    COMQPtr<IMessageHandler> parentHandler(parent.Get());
    // Attaches this class's handler below the application's message parent, when that parent
    // answers IMessageHandler.
    if (parentHandler.IsValid())
        CAF::MessageHandler::Init(parentHandler.Get());
}

HRESULT RootDocClassBase::NotifyPostRegistration()
{
    // Holds the class during the walk; the builder writes into mCommandGroup and mViewIds.
    COMPtr<IDocumentClass> keep(this);
    COMPtr<IViewClassAction> builder(new ViewMenuBuilder(mCommandGroup, mViewIds));
    ForEachViewClass(builder.Get());
    return S_OK;
}

// The message parent holds the class's handler: it goes with the application.
HRESULT RootDocClassBase::Close()
{
    // Holds itself, because dropping the application and leaving the parent may release the last
    // outside reference.
    COMPtr<IDocumentClass> keep(this);
    DocClassBase::Close();
    SetApplication(nullptr);
    DetachFromParent();
    return S_OK;
}

const CAF::TableEntry* RootDocClassBase::FindEntry(CAF::EventTrigger* trigger, CAF::Generic** target)
{
    // Root entries win; the base table is searched only when no root entry matches.
    if (const CAF::TableEntry* entry = CAF::FindInClassTable(this, rsp_table, trigger, target))
        return entry;
    return DocClassBase::FindEntry(trigger, target);
}

void RootDocClassBase::ExecuteEventHandlerAction(CAF::TableEntryAction& action)
{
    ExecuteActionOnTable(rsp_table, action);
    DocClassBase::ExecuteEventHandlerAction(action);
}

void RootDocClassBase::CmCreateNewView(unsigned int id)
{
    // Example: command FirstViewCommandId + 2 sends create-view for mViewIds[2]; an id past the
    // list, or below the range so that the subtraction wraps, is ignored.
    const unsigned int index = id - FirstViewCommandId::GetId();
    if (index >= mViewIds.Count())
        return;
    const CAF::MsgData message = CAF::MsgData::Make(CAFId(kCreateViewMessage), mViewIds[index]);
    // The message carries the recorded view class id and is sent through this class's own message
    // handler.
    SendMsg(static_cast<IMessageHandler*>(this), message, 0);
}

void RootDocClassBase::CeCreateNewView(CAF::CommandEnabler& enabler)
{
    // Every command in the view range is always enabled.
    enabler.Enable(true);
}

// ---- ChildDocClassBase

HRESULT ChildDocClassBase::RegisterOleDocumentClass(short)
{
    return E_FAIL;
}

// ---- DocumentClassAggBaseClass

DocumentClassAggBaseClass::DocumentClassAggBaseClass(ICAFApplication* application)
    : CAFClassObjectBase(kTypeId, CAF::String(typeid(DocumentClassAggBaseClass).name())),
      mApplication(application)
{
    if (mApplication)
        mApplication->AddRef();
}

DocumentClassAggBaseClass::~DocumentClassAggBaseClass()
{
    if (mApplication)
        mApplication->Release();
}

HRESULT DocumentClassAggBaseClass::QueryInterface(const _GUID& iid, void** out)
{
    return AnswerQuery(iid, out, {&IID_IDocClassBaseClass});
}

HRESULT DocumentClassAggBaseClass::CreateDocClassAggBase(IUnknown** out, ICustomDocClass* outer, bool root)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!outer)
        return E_FAIL;
    // A root base is given the application and its message parent through Init; a child base only
    // gets the application.
    if (root) {
        auto* aggregate = new ATL::CComAggObject<RootDocClassBase>(outer);
        aggregate->m_contained.Init(mApplication);
        *out = aggregate;
    } else {
        auto* aggregate = new ATL::CComAggObject<ChildDocClassBase>(outer);
        aggregate->m_contained.SetApplication(mApplication);
        *out = aggregate;
    }
    (*out)->AddRef();
    return S_OK;
}

} // namespace CAFCore
