/*
 * Implements the workspace tree's nodes, each showing part of an editable fixture document.
 * FixtureNode owns the Fe::Fixture and holds a reference on its IFixtureClass, and its child nodes
 * (modes, cells, attributes, a Wheels group and its wheels) point into that fixture. Child nodes
 * are built in batches and, when the document changes, are either rebuilt or only given new texts
 * after being compared with the data. Any edit below a fixture reaches FixtureNode::MarkChanged,
 * which registers the fixture with the save register. A save takes a flat copy and compares its
 * fingerprint with the last save, and it hands the copy to a FixtureCopyMaker only when they
 * differ.
 */
#include "source/WorkSpaceItems.h"

#include "Base/Assert.h"
#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/CefFixtureReader.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "KSFixtureLib/LocalFixtureDB.h"
#include "source/FeFingerprint.h"
#include "source/FeFlatCopy.h"
#include "source/FixtureCopyMaker.h"
#include "source/FeQtText.h"
#include "source/FixtureSaveRegister.h"
#include "source/WorkspaceTree.h"
#include "source/Views/FixtureEditorWidget.h"

#include <QBrush>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QThread>

#include <algorithm>
#include <sstream>
#include <utility>

using Fe::ToCafString;
using Fe::ToQString;

namespace {

// The class's text dump followed by its definition's check.
bool WriteClassReport(lxe::FixtureClass const& fixtureClass, std::ostream& report)
{
    fixtureClass.StreamAsText1(report);
    // Only the check's result is returned; the dump is written in either case.
    return fixtureClass.mDefn.IntegrityCheck(report);
}

// The new class is referenced before the old one is let go: they may be one.
void HoldClass(IFixtureClass*& held, IFixtureClass* next)
{
    if (next != nullptr)
        next->AddRef();
    if (held != nullptr)
        held->Release();
    // Passing null releases the held class and leaves the slot null.
    held = next;
}

// The shutter-open macro, whose states are the mode's ON states.
constexpr char kOnMacroName[] = "KSON";

int MaxValueOf(Fe::Attribute const& attribute)
{
    // A one-channel attribute counts as 8-bit (0..255); any other channel count, 2 included,
    // counts as 16-bit (0..65535).
    return attribute.mNumChannels == 1 ? 255 : 65535;
}

// An unnamed cell is named after its row, as its node shows it.
void NameIfUnnamed(Fe::Cell& cell, unsigned int row)
{
    // Row 0 gives "Cell 1".
    if (cell.mName.Len() == 0)
        cell.mName = ToCafString(QStringLiteral("Cell %1").arg(row + 1));
}

// An edit below a temporary fixture makes it part of the workspace; the
// next save looks at the fixture.
void MarkEdited(QStandardItem* item)
{
    // Nothing happens when no fixture node lies above the item.
    if (FixtureNode* fixtureNode = FindFixtureNode(item))
        fixtureNode->SetTemporaryState(false);
}

// The panel edits what the node shows, in the fixture's copy.
FixtureEditorWidget* WatchedPanel(QStandardItem* node, FixtureEditorWidget* panel)
{
    FixtureNode* fixtureNode = FindFixtureNode(node);
    // Watching marks the fixture changed and keeps it marked while the panel lives (see Unmark); a
    // null panel is passed through untouched.
    if (fixtureNode != nullptr && panel != nullptr)
        fixtureNode->WatchPanel(panel);
    return panel;
}

} // namespace

EditorPanels& EditorPanels::Get()
{
    // A function-local static built on first use; its factories may be empty, and each CreateView
    // then returns null.
    static EditorPanels panels;
    return panels;
}

ChildNodesOnDemand* ChildNodesOnDemandOf(QStandardItem* item)
{
    // A null item maps to the base type and falls to the default case; the static casts rely on
    // each type() value belonging to one node class.
    switch (item != nullptr ? item->type() : int(QStandardItem::Type)) {
    case kFixtureNodeType: return static_cast<FixtureNode*>(item);
    case kModeNodeType: return static_cast<FixtureModeNode*>(item);
    case kCellNodeType: return static_cast<FixtureCellNode*>(item);
    case kWheelsNodeType: return static_cast<AttrValuesNode*>(item);
    default: return nullptr;
    }
}

FixtureNode* FindFixtureNode(QStandardItem* item)
{
    // Starts at the item itself, so a FixtureNode returns itself.
    for (; item != nullptr; item = item->parent()) {
        if (auto* node = dynamic_cast<FixtureNode*>(item))
            return node;
    }
    return nullptr;
}

// ---- FixtureNode

FixtureNode::FixtureNode(IFixtureClass* fixtureClass, lxe::KSFixtureLib& library, bool temporary)
    : FixtureNode(EditableFixture::Of(fixtureClass, QThread::currentThread()), library, temporary)
{
}

FixtureNode::FixtureNode(EditableFixture made, lxe::KSFixtureLib& library, bool temporary)
    : FixtureItemNode(nullptr), mClass(made.fixtureClass.Get()), mFixture(std::move(made.fixture)),
      mLibrary(library)
{
    // The node takes its own reference, which the destructor releases.
    if (mClass != nullptr)
        mClass->AddRef();
    // Children receive mParams and so reach the same fixture through it.
    mParams.mFixture = mFixture.get();
    setData(GetText(), Qt::DisplayRole);
    // The node is not yet in a model, so model() is null here: a non-temporary node only sets
    // mMarked and does not reach the save register.
    SetTemporaryState(temporary);
    ShowIntegrity(made.passes);
}

FixtureNode::~FixtureNode()
{
    // The child nodes point into the fixture: they go first.
    removeRows(0, rowCount());
    // The fixture goes before the class reference is released.
    mFixture.reset();
    if (mClass != nullptr)
        mClass->Release();
}

QString FixtureNode::GetText() const
{
    // For example, name "Wash" and manufacturer "X" give "Wash, X".
    CAF::String text = mFixture->mName;
    text += CAF::String(", ");
    text += mFixture->mManufacturer;
    return ToQString(text);
}

void FixtureNode::SetFixture(IFixtureClass* fixtureClass)
{
    HoldClass(mClass, fixtureClass);
}

IFixtureClass* FixtureNode::GetFixtureClass()
{
    // Builds a fresh class from the fixture on every call and makes it the held one; the caller
    // gets the node's held pointer without a reference of its own.
    SetFixture(mFixture->ToFixtureClass());
    return mClass;
}

Fe::Fixture& FixtureNode::GetEditFixture()
{
    // Marked before returning, since the caller gets write access.
    MarkChanged();
    return *mFixture;
}

bool FixtureNode::TakeCopy(std::chrono::steady_clock::time_point until)
{
    // A finished copy of an unmarked fixture is still current.
    if (mCopied && !mMarked)
        return true;
    // A marked fixture may have changed under a copy in progress, so the copy restarts, sized by
    // the last copy's size.
    if (!mCopy || mMarked) {
        ForgetCopy();
        mCopy = std::make_unique<Fe::FlatCopy>(mCopySize);
        // Marked again from here on when something may change it.
        Unmark();
    }
    // Copies until the deadline; false means unfinished, and a later call resumes the same copy.
    // With time_point::max it finishes in one call.
    if (!mCopy->TakeMore(*mFixture, until))
        return false;
    CopyTaken();
    return true;
}

// An unchanged fixture's copy goes at once.
void FixtureNode::CopyTaken()
{
    mCopied = true;
    mCopyFingerprint = mCopy->Fingerprint();
    mCopySize = mCopy->Size();
    // The copy is dropped only if a saved class exists and the fingerprints match; otherwise a
    // maker is given the copy and the current class.
    if (mSavedClass && mCopyFingerprint == mSavedFingerprint)
        mCopy.reset();
    else
        mMaker = std::make_shared<FixtureCopyMaker>(*this, std::move(mCopy), mClass);
}

void FixtureNode::ForgetCopy()
{
    mCopy.reset();
    mCopied = false;
    mMaker.reset();
}

void FixtureNode::DropCopy()
{
    // With no copy there is nothing to drop and the fixture stays as it is.
    if (!HasCopy())
        return;
    ForgetCopy();
    // Marked so that the next save copies it again.
    MarkChanged();
}

// Edits reach the copy by many roads, each of them marks it: the whole
// content of a marked copy decides whether it changed.
lxe::FixtureToSave FixtureNode::ToSave()
{
    // A save cannot wait: a missing or stale copy is finished synchronously.
    if (!mCopied || mMarked)
        TakeCopy(std::chrono::steady_clock::time_point::max());
    // Cleared so that the next save checks again.
    mCopied = false;
    // No maker means the content matched the last save, so the saved class is returned as it is.
    if (!mMaker)
        return {mSavedClass, nullptr};
    // Recorded before the class exists; ClassNotMade clears mSavedClass if the save fails, so this
    // fingerprint alone cannot match.
    mSavedFingerprint = mCopyFingerprint;
    // The class replaced goes once the save has made its successor.
    mSavedClass = COMPtr<IFixtureClass>();
    return {COMPtr<IFixtureClass>(), std::move(mMaker)};
}

void FixtureNode::MarkChanged()
{
    // Registers at most once until Unmark clears the mark.
    if (mMarked)
        return;
    mMarked = true;
    if (auto* workspace = qobject_cast<TreeWorkSpaceModel*>(model()))
        workspace->GetSaveRegister().Marked(*this);
}

COMPtr<IFixtureClass> FixtureNode::TakeClassMade(IFixtureClass* made)
{
    // The replaced class is returned so that the caller decides when to let it go.
    COMPtr<IFixtureClass> replaced(mClass);
    SetFixture(made);
    mSavedClass = COMPtr<IFixtureClass>(made);
    return replaced;
}

void FixtureNode::ClassNotMade()
{
    // Without a saved class, CopyTaken never treats the next copy as unchanged.
    mSavedClass = COMPtr<IFixtureClass>();
    MarkChanged();
}

void FixtureNode::MarkSaved()
{
    mSavedClass = COMPtr<IFixtureClass>(mClass);
    // Fingerprints the fixture directly and refreshes mCopySize as a side effect.
    mSavedFingerprint = Fe::Fingerprint(*mFixture, &mCopySize);
    Unmark();
}

void FixtureNode::Unmark()
{
    // Dead panels are pruned first; a live panel may still edit the fixture, so it stays marked.
    mPanels.erase(std::remove(mPanels.begin(), mPanels.end(), nullptr), mPanels.end());
    mMarked = !mPanels.empty();
}

bool FixtureNode::HasPanel() const
{
    return std::any_of(
        mPanels.begin(), mPanels.end(), [](QPointer<QObject> const& panel) { return !panel.isNull(); });
}

void FixtureNode::WatchPanel(QObject* panel)
{
    MarkChanged();
    // Pruned before appending so the list does not keep growing.
    mPanels.erase(std::remove(mPanels.begin(), mPanels.end(), nullptr), mPanels.end());
    mPanels.emplace_back(panel);
}

QString FixtureNode::GetReport() const
{
    // Only a concrete lxe::FixtureClass can be reported; null or another implementation gives the
    // error text.
    auto const* data = dynamic_cast<lxe::FixtureClass const*>(mClass);
    if (data == nullptr)
        return QStringLiteral("ERROR \r\n");
    std::ostringstream report;
    const bool passed = WriteClassReport(*data, report);
    report << "Integrity Check: " << (passed ? "Success" : "Failed") << "\r\n";
    report << "JSON\r\n" << data->JsonText();
    return QString::fromStdString(report.str());
}

FixtureEditorWidget* FixtureNode::CreateView(QWidget* parent)
{
    auto const& make = EditorPanels::Get().fixture;
    // A missing factory or a failed build gives null; a built panel is watched.
    FixtureEditorWidget* panel = make ? make(parent, *mFixture, mLibrary, mTemporary) : nullptr;
    if (panel != nullptr)
        WatchPanel(panel);
    return panel;
}

// Nodes still to come are built from the document as it is then; the row
// tells the tree whether the fixture now has any.
void FixtureNode::OnDataChanged()
{
    // rowCount() > 0 without ChildNodesBuilt means a partial fetch, which is rebuilt to the same
    // depth.
    if (ChildNodesBuilt() || rowCount() > 0)
        RebuildChildNodes();
    else
        emitDataChanged();
    OnNodeTextChanged();
    // Any change to the document makes a temporary fixture permanent.
    SetTemporaryState(false);
}

void FixtureNode::OnNodeTextChanged()
{
    setData(GetText(), Qt::DisplayRole);
}

void FixtureNode::PasteItem(Fe::FixtureEditorDataItem* item)
{
    // The node takes ownership of the item: wheels go to PasteWheel, a non-mode item is deleted,
    // and a mode is handed to the fixture.
    if (item == nullptr)
        return;
    if (auto* wheel = dynamic_cast<Fe::AttributeValuesList*>(item)) {
        PasteWheel(wheel);
        return;
    }
    auto* mode = dynamic_cast<Fe::Mode*>(item);
    if (mode == nullptr) {
        delete item;
        return;
    }
    EnsureChildNodes();
    mFixture->mModes.Add(mode);
    auto* node = new FixtureModeNode(mParams, mode);
    // The Wheels node must stay last, because GetWheelsNode and ModeNodesBuilt read the last row.
    if (GetWheelsNode() != nullptr)
        insertRow(rowCount() - 1, node);
    else
        appendRow(node);
    SetTemporaryState(false);
}

// The group goes with the last wheel: the first wheel pasted brings it back.
void FixtureNode::PasteWheel(Fe::AttributeValuesList* wheel)
{
    EnsureChildNodes();
    if (AttrValuesNode* wheels = GetWheelsNode()) {
        // The group node takes ownership of the wheel.
        wheels->PasteItem(wheel);
        return;
    }
    // The fixture copies the wheel, so the pasted object is deleted and the new group is appended
    // last.
    mFixture->Add(*wheel);
    delete wheel;
    appendRow(new AttrValuesNode(mParams, this, mFixture.get()));
    SetTemporaryState(false);
}

void FixtureNode::SetTemporaryState(bool temporary)
{
    // Made part of the workspace by an edit, or kept as it is: saved either way.
    if (!temporary)
        MarkChanged();
    // A preview's GUID may stand among the file's classes still to be built:
    // kept now, it takes their place in the save's list.
    auto* workspace = qobject_cast<TreeWorkSpaceModel*>(model());
    if (mTemporary && !temporary && workspace != nullptr)
        workspace->GetSaveRegister().OrderChanged();
    mTemporary = temporary;
    // Reuses the current font so that only the style changes.
    QFont font = data(Qt::FontRole).value<QFont>();
    font.setStyle(temporary ? QFont::StyleItalic : QFont::StyleNormal);
    setData(font, Qt::FontRole);
}

bool FixtureNode::CheckIntegritySetBackground()
{
    const bool passes = mFixture->IntegrityCheck();
    ShowIntegrity(passes);
    return passes;
}

void FixtureNode::ShowIntegrity(bool passes)
{
    if (!passes) {
        // A failed check shows translucent red.
        setData(QBrush(QColor(255, 180, 180, 128)), Qt::BackgroundRole);
        return;
    }
    // A passing fixture found in either cloud catalogue by name shows yellow; otherwise the
    // default brush clears the background.
    const bool cached = ExistsCloud(true, true) || ExistsCloud(false, true);
    setData(cached ? QBrush(QColor(255, 255, 0, 128)) : QBrush(), Qt::BackgroundRole);
}

std::size_t FixtureNode::ChildItemCount() const
{
    // One row per mode, plus one for the Wheels group when any wheel exists.
    return mFixture->GetModeCount() + (mFixture->GetAttributeValueListCount() > 0 ? 1 : 0);
}

// Most changes (a name, a type) leave the shape alone: renewing the texts in
// place is far cheaper than a new tree of thousands of nodes. Built anew, the
// nodes come as they did: those the user has in sight.
void FixtureNode::RebuildChildNodes()
{
    if (ChildrenMatchFixture()) {
        RenewChildTexts();
        return;
    }
    // At least one mode batch is fetched. For example, with 2500 modes shown and 1000 per fetch,
    // three fetches restore rows 0 to 2499, and the third also adds Wheels and ends the loop.
    const int shown = std::max(ModeNodesBuilt(), 1);
    removeRows(0, rowCount());
    SetChildNodesBuilt(false);
    while (!ChildNodesBuilt() && ModeNodesBuilt() < shown)
        FetchChildNodes();
}

// In one insert each: the tree lays itself out once for them.
void FixtureNode::FetchChildNodes()
{
    // A mode node takes microseconds to build: this many stay well within a
    // slice between events, also where a view fetches twice as it expands.
    constexpr unsigned int kModeNodesPerFetch = 1000;
    const unsigned int modes = mFixture->GetModeCount();
    const unsigned int first = unsigned(ModeNodesBuilt());
    // For example, 2500 modes: the third fetch covers rows 2000 to 2499, reaches the end, and adds
    // the Wheels node.
    const unsigned int end = std::min(modes, first + kModeNodesPerFetch);
    QList<QStandardItem*> nodes;
    for (unsigned int index = first; index < end; ++index)
        nodes.append(new FixtureModeNode(mParams, mFixture->GetMode(index)));
    if (end == modes) {
        if (mFixture->GetAttributeValueListCount() > 0)
            nodes.append(new AttrValuesNode(mParams, this, mFixture.get()));
        SetChildNodesBuilt();
    }
    appendRows(nodes);
}

int FixtureNode::ModeNodesBuilt() const
{
    // The Wheels node, when present, is the last row and not a mode.
    return rowCount() - (GetWheelsNode() != nullptr ? 1 : 0);
}

bool FixtureNode::ChildrenMatchFixture() const
{
    const int modes = int(mFixture->GetModeCount());
    const int wheels = mFixture->GetAttributeValueListCount();
    const int built = ModeNodesBuilt();
    // Fully built, the rows must equal modes plus the group; partly built, the rows shown must not
    // exceed the modes.
    if (ChildNodesBuilt() ? rowCount() != modes + (wheels > 0 ? 1 : 0) : built > modes)
        return false;
    for (int row = 0; row < built; ++row) {
        auto const* modeNode = dynamic_cast<FixtureModeNode const*>(child(row));
        // Nodes are compared by Mode pointer identity, so a moved or replaced mode counts as a
        // mismatch.
        if (modeNode == nullptr || !modeNode->MatchesMode(mFixture->GetMode(unsigned(row))))
            return false;
    }
    if (!ChildNodesBuilt() || wheels == 0)
        return true;
    AttrValuesNode const* wheelsNode = GetWheelsNode();
    if (wheelsNode == nullptr)
        return false;
    // Wheel nodes still to come are built from the wheels as they are then.
    if (!wheelsNode->ChildNodesBuilt())
        return true;
    if (wheelsNode->rowCount() != wheels)
        return false;
    for (int row = 0; row < wheels; ++row) {
        auto const* wheelNode = dynamic_cast<FixtureAttrValuesNode const*>(wheelsNode->child(row));
        // Wheels are compared by pointer identity in their order.
        if (wheelNode == nullptr || wheelNode->GetWheel() != mFixture->GetAttributeValueListAt(row))
            return false;
    }
    return true;
}

void FixtureNode::RenewChildTexts()
{
    for (int row = 0; row < rowCount(); ++row) {
        if (auto* modeNode = dynamic_cast<FixtureModeNode*>(child(row)))
            modeNode->RenewTexts();
        else if (auto* wheelsNode = dynamic_cast<AttrValuesNode*>(child(row)))
            wheelsNode->RenewTexts();
    }
}

AttrValuesNode* FixtureNode::GetWheelsNode() const
{
    // A mode node in the last row fails the cast and gives null.
    return rowCount() > 0 ? dynamic_cast<AttrValuesNode*>(child(rowCount() - 1)) : nullptr;
}

bool FixtureNode::ExistsCloud(bool production, bool byName)
{
    // Without byName, only the GUID is looked up.
    return mLibrary.IsCloudFixture(mFixture->mGuid,
                                   production,
                                   byName ? &mFixture->mName : nullptr,
                                   byName ? &mFixture->mManufacturer : nullptr);
}

bool FixtureNode::AncestryExistsCloud()
{
    // Without a cloud database nothing can match.
    lxe::LocalFixtureDB* cache = mLibrary.GetCloudDB();
    if (cache == nullptr)
        return false;
    auto const& history = mFixture->mGuidHistory;
    // Scans the GUID history from its back end before the current GUID.
    if (std::any_of(
            history.rbegin(), history.rend(), [cache](sys::ClassId const& id) { return cache->Exists(id); }))
        return true;
    return cache->Exists(mFixture->mGuid);
}

// ---- FixtureModeNode

FixtureModeNode::FixtureModeNode(VelmoraParams& params, Fe::Mode* mode)
    : FixtureItemNode(mode), mMode(mode), mParams(params)
{
    ReadOnStates();
    UpdateModeText();
}

void FixtureModeNode::ReadOnStates()
{
    // Without the macro, the mode has no ON states and both maps stay empty.
    lxe::FixtureMacro const* macro = mMode->mMacros.Find(CAF::String(kOnMacroName));
    if (macro == nullptr)
        return;
    for (lxe::AttributeState const& state : macro->GetStates()) {
        Fe::Attribute const* attribute = mMode->GetFirstAttributeOfType(state.GetType());
        // A state is kept only when the mode has an attribute of its type, and then for the first
        // such attribute.
        if (attribute == nullptr)
            continue;
        // The level spans the full 32-bit range. For example, 2147483648 is about 50.0%, which on
        // an 8-bit attribute gives 255 × 0.5 = 127.5, truncated to 127.
        const double percent = state.GetLevel() * 100.0 / 4294967295.0;
        const int value = static_cast<int>(MaxValueOf(*attribute) * percent / 100.0);
        mOnStates[state.GetType()] = value;
        // The value as read and the exact stored level are kept, so OnLooseFocus can tell edits
        // apart from rounding.
        mReadOnStates[state.GetType()] = {value, state.GetLevel()};
    }
}

void FixtureModeNode::PasteItem(Fe::FixtureEditorDataItem* item)
{
    // With a null item, this only appends a node when the mode has a cell beyond the rows shown; a
    // non-cell item is deleted and nothing is marked.
    EnsureChildNodes();
    if (item != nullptr) {
        auto* cell = dynamic_cast<Fe::Cell*>(item);
        if (cell == nullptr) {
            delete item;
            return;
        }
        // The mode takes the cell pointer itself.
        mMode->AddCell(cell);
    }
    const unsigned int row = static_cast<unsigned int>(rowCount());
    if (row < mMode->GetCellCount())
        appendRow(new FixtureCellNode(mParams, row, this, mMode->GetCell(row)));
    OnNodeTextChanged();
    MarkEdited(this);
}

FixtureEditorWidget* FixtureModeNode::CreateView(QWidget* parent)
{
    auto* modeData = dynamic_cast<Fe::Mode*>(GetItemData());
    KS_ASSERT(modeData);
    auto const& make = EditorPanels::Get().mode;
    return make ? WatchedPanel(this, make(parent, mParams, *modeData)) : nullptr;
}

void FixtureModeNode::OnDataChanged()
{
    RebuildChildNodes();
    MarkEdited(this);
}

void FixtureModeNode::OnNodeTextChanged()
{
    UpdateModeText();
    MarkEdited(this);
}

void FixtureModeNode::UpdateModeText()
{
    // With mNumChannels at 0, the highest used channel decides: channel 11 gives "DMX:12".
    const int count = mMode->mNumChannels != 0 ? int(mMode->mNumChannels) : mMode->GetMaxChannel() + 1;
    setData(QStringLiteral("Mode: %1 - DMX:%2").arg(ToQString(mMode->mName)).arg(count), Qt::DisplayRole);
}

// Written back only after the user changed an ON state, so that opening a
// mode rewrites nothing; an untouched state keeps its stored level, which is
// already a fraction of the attribute's range whatever its bit depth now.
void FixtureModeNode::OnLooseFocus()
{
    // A removed state changes the size; a changed or new state fails the lookup or the value
    // comparison.
    const bool changed = mOnStates.size() != mReadOnStates.size()
                         || std::any_of(mOnStates.begin(), mOnStates.end(), [this](auto const& entry) {
                                auto const read = mReadOnStates.find(entry.first);
                                return read == mReadOnStates.end() || read->second.value != entry.second;
                            });
    if (!changed)
        return;
    const lxe::FixtureMacro macro = OnStatesMacro();
    lxe::FixtureMacros macros;
    // Every macro except the ON macro is kept; the new ON macro is added only with states, so
    // clearing every state removes the macro.
    for (auto const& [name, kept] : mMode->mMacros) {
        if (!(name == macro.GetName()))
            macros.Add(kept);
    }
    if (!macro.GetStates().empty())
        macros.Add(macro);
    mMode->mMacros = macros;
    if (FixtureNode* fixtureNode = FindFixtureNode(this))
        fixtureNode->MarkChanged();
    mReadOnStates.clear();
    mOnStates.clear();
    // Re-read so that the baseline matches the levels just written.
    ReadOnStates();
}

lxe::FixtureMacro FixtureModeNode::OnStatesMacro() const
{
    lxe::FixtureMacro macro;
    macro.SetName(CAF::String(kOnMacroName));
    for (auto const& [type, value] : mOnStates) {
        Fe::Attribute const* attribute = mMode->GetFirstAttributeOfType(type);
        if (attribute == nullptr)
            continue;
        auto const read = mReadOnStates.find(type);
        // An unchanged value keeps its exact stored level, so saving does not drift it by
        // rounding.
        if (read != mReadOnStates.end() && read->second.value == value) {
            macro.Add(lxe::AttributeState(type, read->second.level));
            continue;
        }
        // Out-of-range values are clamped: 255 on an 8-bit attribute gives 100%, or level
        // 4294967295, and so does 300.
        const double percent = std::clamp(value * 100.0 / MaxValueOf(*attribute), 0.0, 100.0);
        macro.Add(
            lxe::AttributeState(type, static_cast<lxe::AttributeValue>(percent * 4294967295.0 / 100.0)));
    }
    return macro;
}

// Nodes still to come are built from the document as it is then.
bool FixtureModeNode::MatchesMode(Fe::Mode const* mode) const
{
    if (mode != mMode)
        return false;
    // Cell nodes still to come are built from the mode as it is then.
    if (!ChildNodesBuilt())
        return true;
    if (rowCount() != int(mMode->GetCellCount()))
        return false;
    for (int row = 0; row < rowCount(); ++row) {
        auto const* cellNode = dynamic_cast<FixtureCellNode const*>(child(row));
        Fe::Cell const* cell = mMode->GetCell(unsigned(row));
        if (cellNode == nullptr || cellNode->GetCell() != cell)
            return false;
        // Attribute rows are checked only for cells whose nodes exist.
        if (cellNode->ChildNodesBuilt() && cellNode->rowCount() != int(cell->mAttributes.size()))
            return false;
    }
    return true;
}

void FixtureModeNode::RenewTexts()
{
    UpdateModeText();
    for (int row = 0; row < rowCount(); ++row) {
        // The static casts rely on cell rows holding only cell nodes, and their rows only
        // attribute nodes.
        auto* cellNode = static_cast<FixtureCellNode*>(child(row));
        cellNode->UpdateCellText();
        for (int attribute = 0; attribute < cellNode->rowCount(); ++attribute)
            static_cast<FixtureAttributeNode*>(cellNode->child(attribute))->UpdateText();
    }
}

std::size_t FixtureModeNode::ChildItemCount() const
{
    return mMode->GetCellCount();
}

void FixtureModeNode::RebuildChildNodes()
{
    // Builds every cell at once, with no batching, unlike FixtureNode.
    SetChildNodesBuilt();
    removeRows(0, rowCount());
    for (unsigned int index = 0; index < mMode->GetCellCount(); ++index)
        appendRow(new FixtureCellNode(mParams, index, this, mMode->GetCell(index)));
}

// ---- FixtureCellNode

FixtureCellNode::FixtureCellNode(VelmoraParams& params, unsigned int row, FixtureModeNode* modeNode,
                                 Fe::Cell* cell)
    : FixtureItemNode(cell), mModeNode(modeNode), mParams(params), mCell(cell)
{
    // Writes the name into the cell itself, not just into the node.
    NameIfUnnamed(*mCell, row);
    UpdateCellText();
}

void FixtureCellNode::PasteItem(Fe::FixtureEditorDataItem* item)
{
    EnsureChildNodes();
    if (item != nullptr) {
        if (auto* attribute = dynamic_cast<Fe::Attribute*>(item))
            mCell->mAttributes.push_back(*attribute);
        delete item;
        // Updated because a new attribute can change the mode's channel count.
        mModeNode->OnNodeTextChanged();
    }
    const auto row = static_cast<std::size_t>(rowCount());
    if (row < mCell->mAttributes.size())
        appendRow(new FixtureAttributeNode(mParams, static_cast<unsigned int>(row), mCell->mAttributes));
    MarkEdited(this);
}

FixtureEditorWidget* FixtureCellNode::CreateView(QWidget* parent)
{
    auto* cellData = dynamic_cast<Fe::Cell*>(GetItemData());
    KS_ASSERT(cellData);
    auto const& make = EditorPanels::Get().cell;
    if (!make)
        return nullptr;
    FixtureEditorWidget* panel =
        WatchedPanel(this, make(parent, mParams, *cellData, *mModeNode->GetMode(), mModeNode->GetOnStates()));
    // Connected only when the panel declares the signal, since the string-based connect is checked
    // only at run time.
    if (panel != nullptr && panel->metaObject()->indexOfSignal("NumChannelsChanged()") >= 0)
        connect(panel, SIGNAL(NumChannelsChanged()), this, SLOT(NumChannelsChanged()));
    return panel;
}

void FixtureCellNode::OnDataChanged()
{
    RebuildChildNodes();
    UpdateCellText();
    MarkEdited(this);
}

void FixtureCellNode::OnNodeTextChanged()
{
    UpdateCellText();
    MarkEdited(this);
}

void FixtureCellNode::OnLooseFocus()
{
    // ON states belong to the mode, so the mode writes them back.
    mModeNode->OnLooseFocus();
}

void FixtureCellNode::UpdateCellText()
{
    setData(ToQString(mCell->GetDescription()), Qt::DisplayRole);
}

std::size_t FixtureCellNode::ChildItemCount() const
{
    return mCell->mAttributes.size();
}

void FixtureCellNode::RebuildChildNodes()
{
    SetChildNodesBuilt();
    removeRows(0, rowCount());
    for (std::size_t index = 0; index < mCell->mAttributes.size(); ++index)
        appendRow(new FixtureAttributeNode(mParams, static_cast<unsigned int>(index), mCell->mAttributes));
}

void FixtureCellNode::NumChannelsChanged()
{
    mModeNode->OnNodeTextChanged();
}

// ---- FixtureAttributeNode

FixtureAttributeNode::FixtureAttributeNode(VelmoraParams& params, unsigned int row,
                                           Fe::AttributeEntryArray& attributes)
    : FixtureItemNode(nullptr), mParams(params), mAttributes(attributes), mShownType(mAttributes[row].mType)
{
    setData(ToQString(mShownType.ToString()), Qt::DisplayRole);
}

void FixtureAttributeNode::UpdateText()
{
    // The text is the type's name: only a new type changes it.
    const auto row = static_cast<std::size_t>(this->row());
    // A row past the array's end leaves the text as it is.
    if (row >= mAttributes.size() || mAttributes[row].mType == mShownType)
        return;
    mShownType = mAttributes[row].mType;
    setData(ToQString(mShownType.ToString()), Qt::DisplayRole);
}

void FixtureAttributeNode::OnDataChanged()
{
    UpdateText();
    MarkEdited(this);
}

FixtureEditorWidget* FixtureAttributeNode::CreateView(QWidget* parent)
{
    auto const& make = EditorPanels::Get().attribute;
    const auto row = static_cast<std::size_t>(this->row());
    // A missing factory or a stale row gives no panel.
    if (!make || row >= mAttributes.size())
        return nullptr;
    return WatchedPanel(this, make(parent, mParams, mAttributes[row]));
}

// ---- AttrValuesNode

AttrValuesNode::AttrValuesNode(VelmoraParams& params, FixtureNode* fixtureNode, Fe::Fixture* fixture)
    : FixtureItemNode(fixture), mParams(params), mFixtureNode(fixtureNode), mFixture(fixture)
{
    setData(QStringLiteral("Wheels"), Qt::DisplayRole);
}

void AttrValuesNode::PasteItem(Fe::FixtureEditorDataItem* item)
{
    // No panel takes a wheel, so a null item only means nothing was prepared.
    if (item == nullptr)
        return;
    EnsureChildNodes();
    if (auto* wheel = dynamic_cast<Fe::AttributeValuesList*>(item))
        appendRow(new FixtureAttrValuesNode(mParams, mFixtureNode, mFixture->Add(*wheel)));
    delete item;
    MarkEdited(this);
}

void AttrValuesNode::RenewTexts()
{
    for (int row = 0; row < rowCount(); ++row)
        static_cast<FixtureAttrValuesNode*>(child(row))->UpdateNodeText();
}

std::size_t AttrValuesNode::ChildItemCount() const
{
    // A negative count is clamped to 0.
    return std::size_t(std::max(mFixture->GetAttributeValueListCount(), 0));
}

void AttrValuesNode::RebuildChildNodes()
{
    SetChildNodesBuilt();
    removeRows(0, rowCount());
    for (int index = 0; index < mFixture->GetAttributeValueListCount(); ++index)
        appendRow(new FixtureAttrValuesNode(mParams, mFixtureNode, mFixture->GetAttributeValueListAt(index)));
}

// ---- FixtureAttrValuesNode

FixtureAttrValuesNode::FixtureAttrValuesNode(VelmoraParams& params, FixtureNode* fixtureNode,
                                             Fe::AttributeValuesList* wheel)
    : FixtureItemNode(wheel), mParams(params), mFixtureNode(fixtureNode), mWheel(wheel)
{
    UpdateNodeText();
}

FixtureEditorWidget* FixtureAttrValuesNode::CreateView(QWidget* parent)
{
    auto const& make = EditorPanels::Get().wheel;
    return make ? WatchedPanel(this, make(parent, mParams, *mWheel)) : nullptr;
}

void FixtureAttrValuesNode::OnDataChanged()
{
    // A wheel's data edits touch no node text; the name goes through OnNodeTextChanged.
    MarkEdited(this);
}

void FixtureAttrValuesNode::OnNodeTextChanged()
{
    UpdateNodeText();
    MarkEdited(this);
}

void FixtureAttrValuesNode::UpdateNodeText()
{
    setData(ToQString(mWheel->mName), Qt::DisplayRole);
}

// ---- FixtureFileEntry

FixtureFileEntry::FixtureFileEntry(QString const& path) : mPath(path)
{
    setData(path, Qt::DisplayRole);
    const QString suffix = QFileInfo(path).suffix();
    std::ostringstream report;
    // Every fixture in a .cef file is reported, and the first one that yields a class is held.
    if (suffix == "cef") {
        std::vector<lxe::FixtureResult> results;
        lxe::CEFFixtureReader::ProcessCefFixtureFile(path, results);
        report << "File: " << path.toStdString() << "\r\n"
               << "Contains: " << results.size() << " fixtures\r\n\r\n";
        for (std::size_t index = 0; index < results.size(); ++index) {
            lxe::FixtureResult const& result = results[index];
            report << "Fixture " << index + 1 << "\r\n"
                   << "Result: " << result.GetError() << "\r\n"
                   << "Definition: \r\n\r\n"
                   << result.GetReport() << "\r\n\r\n";
            if (mClass == nullptr && result.GetClass() != nullptr)
                SetFixture(result.GetClass());
        }
    } else if (suffix == "ksfixjson" || suffix == "json") {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            try {
                const COMPtr<lxe::FixtureClass> fixtureClass(
                    new lxe::FixtureClass(Fe::ToCafString(QString::fromUtf8(file.readAll())), 0));
                const bool passed = WriteClassReport(*fixtureClass, report);
                report << (passed ? "Integrity Check: Success \r\n" : "Integrity Check: Failed \r\n");
                if (passed)
                    SetFixture(fixtureClass.Get());
            } catch (...) {
                report << "ERROR reading file\r\n";
            }
        }
    } else if (suffix == "ksfix") {
        // A .ksfix file is held when it reads, but it adds no report text.
        const COMPtr<lxe::FixtureClass> fixtureClass(lxe::FixtureClass::ReadKSFIX(Fe::ToCafString(path)));
        if (fixtureClass.IsValid())
            SetFixture(fixtureClass.Get());
    }
    mReport = QString::fromStdString(report.str());
}

FixtureFileEntry::~FixtureFileEntry()
{
    if (mClass != nullptr)
        mClass->Release();
}

QString FixtureFileEntry::GetText() const
{
    return QStringLiteral("File: ") + mPath;
}

void FixtureFileEntry::SetFixture(IFixtureClass* fixtureClass)
{
    HoldClass(mClass, fixtureClass);
}

QString FixtureFileEntry::GetReport() const
{
    // With no class held, the error text is returned.
    auto const* data = dynamic_cast<lxe::FixtureClass const*>(mClass);
    if (data == nullptr)
        return QStringLiteral("ERROR reading file\r\n");
    std::ostringstream report;
    data->StreamAsText1(report);
    return QString::fromStdString(report.str());
}
