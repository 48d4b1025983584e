/*
 * Context-menu and key actions for the workspace tree. init builds one handler per node type and
 * links each handler to its parent and child: attribute, cell, mode, fixture, then the root, and
 * separately wheel, wheels, fixture. GetActionsForTreeItem points a handler and its neighbours at
 * the clicked item. Copy stores a copy in the handler of that kind. Paste asks the child handler
 * to PrepareForPaste, which may refuse beyond the channel limit, and then gives the item to the
 * shown panel or the node. Every structural change sits between BeginStructureChange and
 * EndStructureChange.
 */
#include "source/WorkSpaceActions.h"

#include "Base/Assert.h"
#include "source/FeFixture.h"
#include "source/FeQtText.h"
#include "source/Views/FixtureEditorWidget.h"
#include "source/WindowPlacement.h"
#include "source/WorkSpaceItems.h"
#include "source/WorkspaceTree.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

using Fe::ToCafString;
using Fe::ToQString;

namespace {

// This text also marks the entry: OffersPasteWheel recognises it by comparing the menu's last
// entry with it.
constexpr char kPasteWheel[] = "Paste Wheel";

// The higher of the attribute's coarse and fine channels.
int TopChannel(Fe::Attribute const& attribute)
{
    return std::max(attribute.mCoarse, attribute.mFine);
}

// Channels are shown 1-based: the last is 512.
void RefuseChannel(WorkspaceTree* tree, QString const& what, int channel)
{
    // The needed channel is 0-based and is shown plus one. For example, a needed channel 514 is
    // reported as 515.
    if (tree != nullptr)
        tree->NotifyRefused(QObject::tr("Unable to paste the %1: it would need channel %2, beyond the last "
                                        "channel %3")
                                .arg(what)
                                .arg(channel + 1)
                                .arg(Fe::kChannelLimit));
}

void ShiftChannels(Fe::Attribute& attribute, int offset)
{
    // Only defined channels move, so an attribute without a fine channel keeps it undefined.
    if (Fe::IsDefinedChannel(attribute.mCoarse))
        attribute.mCoarse += offset;
    if (Fe::IsDefinedChannel(attribute.mFine))
        attribute.mFine += offset;
}

void ShiftChannels(Fe::Cell& cell, int offset)
{
    for (Fe::Attribute& attribute : cell.mAttributes)
        ShiftChannels(attribute, offset);
}

// The panel goes before document data it may point at is deleted.
void BeginStructureChange(WorkspaceTree* tree)
{
    if (tree != nullptr)
        tree->NotifyStructureChanging();
}

// Wheel nodes are rebuilt so that none points at a moved or deleted wheel,
// and the panel is made anew for what is selected now.
void EndStructureChange(WorkspaceTree* tree, FixtureNode* fixtureNode)
{
    if (fixtureNode != nullptr)
        fixtureNode->MarkChanged();
    AttrValuesNode* wheels = fixtureNode != nullptr ? fixtureNode->GetWheelsNode() : nullptr;
    // Wheel nodes still to come point at nothing yet.
    if (wheels != nullptr && wheels->ChildNodesBuilt()) {
        // A selected wheel stays selected across the rebuild.
        const QModelIndex current = tree != nullptr ? tree->currentIndex() : QModelIndex();
        // A row is taken only when the current index is a child of the wheels group; otherwise it
        // is -1. A valid current index needs a tree, so a null tree always gives -1.
        const int row = current.isValid() && current.parent() == wheels->index() ? current.row() : -1;
        wheels->RebuildChildNodes();
        // After the rebuild, the same row is selected again if it still exists. For example,
        // deleting the last of three selected wheels leaves nothing to reselect.
        if (row >= 0 && row < wheels->rowCount())
            tree->setCurrentIndex(wheels->child(row)->index());
    }
    if (tree != nullptr)
        tree->NotifyStructureChanged();
}

// A fixture is the one thing a delete loses for good; a library preview loses nothing.
bool ConfirmFixtureDelete(QWidget* parent, FixtureNode& node)
{
    // A temporary node is deleted without asking.
    if (node.IsTemporary())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        parent,
        QObject::tr("Delete Fixture"),
        QObject::tr("Delete the fixture \"%1\" from the workspace? This cannot be undone.").arg(node.text()),
        QMessageBox::Yes | QMessageBox::No,
        QMessageBox::No);
    // Any answer except Yes, including the default No, keeps the fixture.
    return answer == QMessageBox::Yes;
}

// A pasted or duplicated fixture is a definition of its own: it must not share
// the original's GUID, or saving and uploading would make one overwrite the other.
COMPtr<lxe::FixtureClass> WithNewIdentity(lxe::FixtureClass const& original)
{
    Fe::Fixture fixture(original);
    fixture.mGuid = sys::ClassId(sys::ClassId::Generate);
    // The history is emptied, so the copy carries none of the original's earlier ids.
    fixture.mGuidHistory.clear();
    return COMPtr<lxe::FixtureClass>(fixture.ToFixtureClass());
}

} // namespace

// ---- IActions

std::vector<bool> IActions::GetActionAvailability() const
{
    // The base answer enables every entry in the menu.
    return std::vector<bool>(static_cast<std::size_t>(mMenuList.size()), true);
}

std::vector<bool> IActions::PasteAvailability(int pasteIndex) const
{
    KS_ASSERT(pasteIndex < mMenuList.size());
    std::vector<bool> availability = IActions::GetActionAvailability();
    // Paste is enabled only when the child handler, which is the kind of item pasted here, holds a
    // copy.
    availability[static_cast<std::size_t>(pasteIndex)] = mChild != nullptr && mChild->IsCopied();
    return availability;
}

void IActions::HandleAction(int index, FixtureEditorWidget* panel)
{
    // Indices follow the shared menu order: Delete, Duplicate, Copy, Paste. Index 4 goes to
    // NewAction.
    switch (index) {
    case 0: DeleteAction(); break;
    case 1: DuplicateAction(panel); break;
    case 2: CopyAction(); break;
    case 3: PasteAction(panel); break;
    case 4: NewAction(panel); break;
    default: break;
    }
}

// ---- Actions

template <class Node, class ParentNode>
void Actions<Node, ParentNode>::PasteItem(FixtureEditorWidget* panel, Fe::FixtureEditorDataItem* item)
{
    // Nothing copied, or refused by the channel limit: nothing to paste.
    if (item == nullptr)
        return;
    // Only a FixtureItemNode can take the item. This method owns the item, so it frees it when
    // nothing takes it.
    auto* node = dynamic_cast<FixtureItemNode*>(mNode);
    if (node == nullptr) {
        delete item;
        return;
    }
    FixtureNode* fixtureNode = FindFixtureNode(mNode);
    // Another node's panel would add the item to its own document item, where no node shows it.
    const bool shown = panel != nullptr && panel->IsPanelOf(dynamic_cast<ViewAbleWorkspaceNode*>(mNode));
    // When the node's own panel takes the item over, the node is called with null rather than with
    // the item.
    if (shown && panel->PasteItem(item))
        node->PasteItem(nullptr);
    else
        node->PasteItem(item);
    EndStructureChange(mTree, fixtureNode);
}

template <class Node, class ParentNode>
void Actions<Node, ParentNode>::PasteAction(FixtureEditorWidget* panel)
{
    // item stays null when nothing was copied or the channel limit refused it, and PasteItem then
    // returns at once.
    Fe::FixtureEditorDataItem* item = nullptr;
    if (mChild == nullptr)
        return;
    mChild->PrepareForPaste(item);
    PasteItem(panel, item);
}

template <class Node, class ParentNode>
void Actions<Node, ParentNode>::DuplicateAction(FixtureEditorWidget* panel)
{
    // A duplicate is a copy followed by a paste through the parent handler, so the item lands in
    // the same parent node as the original.
    CopyAction();
    Fe::FixtureEditorDataItem* item = nullptr;
    PrepareForPaste(item);
    if (mParent != nullptr)
        mParent->PasteItem(panel, item);
    else
        delete item;
}

// The members above are defined in this file only, while any unit that
// makes or destroys one of the header's classes may refer to them.
template class Actions<FixtureAttributeNode, FixtureCellNode>;
template class Actions<FixtureCellNode, FixtureModeNode>;
template class Actions<FixtureModeNode, FixtureNode>;
template class Actions<FixtureNode, QStandardItem>;
template class Actions<FixtureAttrValuesNode, AttrValuesNode>;
template class Actions<AttrValuesNode, FixtureNode>;
template class Actions<QStandardItem, QStandardItem>;

// ---- AttributeActions

AttributeActions::AttributeActions()
{
    // There is no Paste entry: an attribute takes no children, so index 3 never comes from this
    // menu.
    mMenuList = {"Delete Attribute", "Duplicate Attribute", "Copy Attribute"};
}

void AttributeActions::DeleteAction()
{
    if (mNode == nullptr)
        return;
    // An attribute node must sit under a cell node, which is checked before anything is changed.
    auto* cellNode = dynamic_cast<FixtureCellNode*>(static_cast<QStandardItem*>(mNode)->parent());
    if (cellNode == nullptr)
        return;
    BeginStructureChange(mTree);
    const auto row = static_cast<std::size_t>(mNode->row());
    // The reference is taken before removeRow, because removeRow deletes the node and leaves mNode
    // dangling, which is why it is cleared next.
    Fe::AttributeEntryArray& attributes = mNode->GetAttributes();
    cellNode->removeRow(mNode->row());
    mNode = nullptr;
    // The data is erased only when the row exists in the array, so a tree out of step with the
    // data cannot erase past its end.
    if (row < attributes.size())
        attributes.erase(row);
    auto* modeNode = dynamic_cast<FixtureModeNode*>(static_cast<QStandardItem*>(cellNode)->parent());
    KS_ASSERT_TEXT(modeNode, "false");
    // Both ancestors refresh their text after the attribute is gone.
    modeNode->OnNodeTextChanged();
    cellNode->OnNodeTextChanged();
    EndStructureChange(mTree, FindFixtureNode(cellNode));
}

void AttributeActions::CopyAction()
{
    if (mNode == nullptr)
        return;
    const auto row = static_cast<std::size_t>(mNode->row());
    if (row >= mNode->GetAttributes().size())
        return;
    mCopy = std::make_unique<Fe::Attribute>(mNode->GetAttributes()[row]);
    // A defined coarse channel is normalised to 0 and a defined fine one to 1. A paste into a cell
    // whose top channel is 5 then gets offset 6, giving coarse 6 and fine 7.
    if (Fe::IsDefinedChannel(mCopy->mCoarse))
        mCopy->mCoarse = 0;
    if (Fe::IsDefinedChannel(mCopy->mFine))
        mCopy->mFine = 1;
}

void AttributeActions::PrepareForPaste(Fe::FixtureEditorDataItem*& item)
{
    if (!mCopy || mParentNode == nullptr)
        return;
    const int offset = mParentNode->GetCell()->mAttributes.GetMaxChannel() + 1;
    // Only an attribute with a defined channel can be refused. The shifted top must stay at or
    // below kChannelLimit - 1, the last 0-based channel.
    if (Fe::IsDefinedChannel(TopChannel(*mCopy)) && TopChannel(*mCopy) + offset > Fe::kChannelLimit - 1) {
        RefuseChannel(mTree, QObject::tr("attribute"), TopChannel(*mCopy) + offset);
        return;
    }
    auto* attribute = new Fe::Attribute(*mCopy);
    ShiftChannels(*attribute, offset);
    item = attribute;
}

// ---- CellActions

CellActions::CellActions()
{
    mMenuList = {"Delete Cell", "Duplicate Cell", "Copy Cell", "Paste Attribute"};
}

void CellActions::DeleteAction()
{
    if (mNode == nullptr || mParentNode == nullptr)
        return;
    BeginStructureChange(mTree);
    FixtureModeNode* modeNode = mParentNode;
    const int row = mNode->row();
    // The tree row goes before the mode's cell, and the cell is removed only if the row is within
    // the cell count.
    modeNode->removeRow(row);
    mNode = nullptr;
    Fe::Mode* mode = modeNode->GetMode();
    if (static_cast<unsigned int>(row) < mode->GetCellCount())
        mode->RemoveCell(static_cast<unsigned int>(row));
    // Every remaining cell node refreshes its text, since the removal shifts their positions.
    for (int sibling = 0; sibling < modeNode->rowCount(); ++sibling) {
        if (auto* cellNode = dynamic_cast<FixtureCellNode*>(modeNode->child(sibling)))
            cellNode->UpdateCellText();
    }
    modeNode->OnNodeTextChanged();
    if (FixtureNode* fixtureNode = FindFixtureNode(modeNode))
        fixtureNode->SetTemporaryState(false);
    EndStructureChange(mTree, FindFixtureNode(modeNode));
}

void CellActions::CopyAction()
{
    if (mNode == nullptr)
        return;
    mCopy = std::make_unique<Fe::Cell>(*mNode->GetCell());
    const int lowest = mCopy->mAttributes.GetMinChannel();
    // The copy is shifted so its lowest defined channel is 0. For example, channels 4 to 7 become
    // 0 to 3.
    if (Fe::IsDefinedChannel(lowest))
        ShiftChannels(*mCopy, -lowest);
}

void CellActions::PrepareForPaste(Fe::FixtureEditorDataItem*& item)
{
    if (!mCopy || mParentNode == nullptr)
        return;
    const int modeTop = mParentNode->GetMode()->GetMaxChannel();
    const int cellTop = mCopy->mAttributes.GetMaxChannel();
    // The pasted cell starts just past the mode's top channel. With modeTop 9 and cellTop 3 it
    // takes channels 10 to 13, and it is refused if 13 passes kChannelLimit - 1.
    if (modeTop + 1 + cellTop > Fe::kChannelLimit - 1) {
        RefuseChannel(mTree, QObject::tr("cell"), modeTop + 1 + cellTop);
        return;
    }
    auto* cell = new Fe::Cell(*mCopy);
    ShiftChannels(*cell, modeTop + 1);
    item = cell;
}

// ---- FixtureModeActions

FixtureModeActions::FixtureModeActions()
{
    mMenuList = {"Delete Mode", "Duplicate Mode", "Copy Mode", "Paste Cell"};
}

void FixtureModeActions::DeleteAction()
{
    if (mNode == nullptr || mParentNode == nullptr)
        return;
    BeginStructureChange(mTree);
    FixtureNode* fixtureNode = mParentNode;
    const int row = mNode->row();
    fixtureNode->removeRow(row);
    mNode = nullptr;
    Fe::Fixture& fixture = fixtureNode->GetEditFixture();
    if (static_cast<unsigned int>(row) < fixture.GetModeCount())
        fixture.RemoveMode(static_cast<unsigned int>(row));
    fixtureNode->SetTemporaryState(false);
    EndStructureChange(mTree, fixtureNode);
}

void FixtureModeActions::CopyAction()
{
    if (mNode == nullptr)
        return;
    mModeCopy = std::make_unique<Fe::Mode>(*mNode->GetMode());
    // The suffix is added once at copy time, so every paste of that copy carries the same name.
    mModeCopy->mName += " copy";
}

void FixtureModeActions::PrepareForPaste(Fe::FixtureEditorDataItem*& item)
{
    // The paste key reaches here with nothing copied: nothing to paste.
    if (mModeCopy)
        item = new Fe::Mode(*mModeCopy);
}

// ---- FixtureActions

FixtureActions::FixtureActions(bool administrator) : mAdministrator(administrator)
{
    // The menu is built here once with no node, so it starts without the Paste Wheel entry.
    Init(nullptr, nullptr, nullptr);
}

void FixtureActions::Init(WorkspaceTree* tree, QStandardItem* node, QStandardItem* parentNode)
{
    Actions::Init(tree, node, parentNode);
    mMenuList = {"Delete Fixture", "Duplicate Fixture", "Copy Fixture", "Paste Mode"};
    // "View As JSON" sits at index 4 and is added only for an administrator.
    if (mAdministrator)
        mMenuList.append("View As JSON");
    // Without a "Wheels" group, which takes the wheels pasted.
    if (mNode != nullptr && mNode->ReadEditFixture().GetAttributeValueListCount() == 0)
        mMenuList.append(kPasteWheel);
}

bool FixtureActions::OffersPasteWheel() const
{
    return !mMenuList.isEmpty() && mMenuList.back() == kPasteWheel;
}

std::vector<bool> FixtureActions::GetActionAvailability() const
{
    // Index 3 is Paste Mode, which depends on the mode handler's copy.
    std::vector<bool> availability = PasteAvailability(3);
    if (OffersPasteWheel())
        availability.back() = mWheelChild != nullptr && mWheelChild->IsCopied();
    return availability;
}

void FixtureActions::PasteWheel(FixtureEditorWidget* panel)
{
    if (mWheelChild == nullptr)
        return;
    // The wheel handler is pointed at this fixture node as its parent, so its Init sets
    // mTargetFixture to this fixture.
    mWheelChild->Init(mTree, nullptr, mNode);
    Fe::FixtureEditorDataItem* item = nullptr;
    mWheelChild->PrepareForPaste(item);
    // The fixture's own PasteItem hands the wheel to the fixture node.
    PasteItem(panel, item);
}

void FixtureActions::DeleteAction()
{
    if (mNode == nullptr || mTree == nullptr)
        return;
    // The question runs its own event loop, during which the tree may change. The persistent index
    // survives that, and the node is looked up again afterwards.
    const QPersistentModelIndex index(mNode->index());
    if (!ConfirmFixtureDelete(mTree, *mNode) || !index.isValid())
        return;
    mNode = dynamic_cast<FixtureNode*>(mTree->mModel->itemFromIndex(index));
    if (mNode == nullptr)
        return;
    BeginStructureChange(mTree);
    mTree->deleteNode(mNode);
    mNode = nullptr;
    // There is no fixture node left, so there is no wheel group to rebuild.
    EndStructureChange(mTree, nullptr);
}

void FixtureActions::CopyAction()
{
    if (mNode == nullptr)
        return;
    const std::unique_ptr<lxe::FixtureClass> converted(mNode->ReadEditFixture().ToFixtureClass());
    // The converted class is copied into mCopy, and the converted one is freed when this scope
    // ends.
    mCopy = new lxe::FixtureClass(*converted);
}

void FixtureActions::HandleAction(int index, FixtureEditorWidget* panel)
{
    // Paste Wheel is checked first because its index moves: it is 4 without administrator rights
    // and 5 with them.
    if (OffersPasteWheel() && index == mMenuList.size() - 1) {
        PasteWheel(panel);
        return;
    }
    // Any index other than 4 is handled by the shared order. Index 4 here can only be View As
    // JSON.
    if (index != 4) {
        IActions::HandleAction(index, panel);
        return;
    }
    KS_ASSERT_TEXT(mMenuList.size() > 4 && mMenuList[4] == "View As JSON",
                   "mMenuList[4] == \"View As JSON\"");
    NewAction(panel);
    ViewAsJson();
}

void FixtureActions::ViewAsJson()
{
    if (mNode == nullptr)
        return;
    auto* fc = dynamic_cast<lxe::FixtureClass*>(mNode->GetFixtureClass());
    KS_ASSERT(fc);
    // Independent of the tree; freed when closed, and it keeps no program running.
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(mNode->GetText());
    auto* edit = new QTextEdit(window);
    edit->setReadOnly(true);
    edit->setDocument(new QTextDocument(ToQString(fc->AsJson()), edit));
    window->setCentralWidget(edit);
    // The window is fitted onto the tree's screen at 640 by 720. With no tree, it is only resized.
    WindowPlacement::FitOnScreen(*window, QSize(640, 720), mTree != nullptr ? mTree->screen() : nullptr);
    window->show();
}

// ---- WheelActions

WheelActions::WheelActions()
{
    mMenuList = {"Delete Wheel", "Duplicate Wheel", "Copy Wheel"};
}

void WheelActions::DeleteAction()
{
    if (mNode == nullptr || mParentNode == nullptr)
        return;
    BeginStructureChange(mTree);
    AttrValuesNode* wheelsNode = mParentNode;
    FixtureNode* fixtureNode = wheelsNode->GetFixtureNode();
    const int row = mNode->row();
    wheelsNode->removeRow(row);
    mNode = nullptr;
    Fe::Fixture& fixture = fixtureNode->GetEditFixture();
    // The wheel data is removed only when the row is within the fixture's wheel count.
    if (row < fixture.GetAttributeValueListCount())
        fixture.RemoveAttributeValues(row);
    // The group stands only while the fixture has a wheel.
    if (fixture.GetAttributeValueListCount() == 0) {
        // Removing the group deletes its node, so mParentNode is cleared as well.
        fixtureNode->removeRow(wheelsNode->row());
        mParentNode = nullptr;
    }
    fixtureNode->SetTemporaryState(false);
    EndStructureChange(mTree, fixtureNode);
}

void WheelActions::Init(WorkspaceTree* tree, QStandardItem* node, QStandardItem* parentNode)
{
    Actions::Init(tree, node, parentNode);
    // The parent node is the Wheels group when the handler comes from the tree, or the fixture
    // node itself when called from PasteWheel. In both cases FindFixtureNode gives the fixture
    // that receives the paste.
    mTargetFixture = FindFixtureNode(parentNode);
}

void WheelActions::CopyAction()
{
    if (mNode != nullptr)
        mCopy = std::make_unique<Fe::AttributeValuesList>(*mNode->GetWheel());
}

void WheelActions::PrepareForPaste(Fe::FixtureEditorDataItem*& item)
{
    if (!mCopy || mTargetFixture == nullptr)
        return;
    const std::set<CAF::String> names = mTargetFixture->ReadEditFixture().GetAttributeValueListNames();
    const QString base = ToQString(mCopy->mName) + " copy";
    QString candidate = base;
    // The first free name is taken. For example, "Gobo" with "Gobo copy" already used becomes
    // "Gobo copy1", and then "Gobo copy2" if that is used too.
    for (int number = 1; names.count(ToCafString(candidate)) != 0; ++number)
        candidate = base + QString::number(number);
    auto* wheel = new Fe::AttributeValuesList(*mCopy);
    wheel->mName = ToCafString(candidate);
    item = wheel;
}

// ---- WheelsActions

WheelsActions::WheelsActions()
{
    mMenuList = {kPasteWheel};
}

void WheelsActions::HandleAction(int index, FixtureEditorWidget* panel)
{
    if (index == 0)
        PasteAction(panel);
}

// ---- DefaultActions

DefaultActions::DefaultActions()
{
    mMenuList = {"Paste Fixture"};
}

void DefaultActions::PasteItem(FixtureEditorWidget* panel, Fe::FixtureEditorDataItem* item)
{
    Q_UNUSED(panel);
    // The item PrepareForPaste gave is dropped. The fixture is built from the fixture handler's
    // copy instead.
    delete item;
    auto const* fixtureActions = dynamic_cast<FixtureActions const*>(mChild);
    if (fixtureActions == nullptr || fixtureActions->GetCopy() == nullptr || mTree == nullptr)
        return;
    // A temporary last fixture is replaced: its panel goes first.
    BeginStructureChange(mTree);
    // Each paste gets a fresh GUID, so two pastes of one copy differ from each other as well.
    const COMPtr<lxe::FixtureClass> fixtureClass = WithNewIdentity(*fixtureActions->GetCopy());
    mTree->mModel->AddWsEntryAndSelect(fixtureClass.Get(), mTree->selectionModel(), false);
    EndStructureChange(mTree, nullptr);
}

void DefaultActions::HandleAction(int index, FixtureEditorWidget* panel)
{
    if (index == 0)
        PasteAction(panel);
}

// ---- WorkSpaceActions

void WorkSpaceActions::init(WorkspaceTree* tree, bool administrator)
{
    // The map is cleared first, so init can run again. mRootActions is kept outside the map and
    // only relinked.
    mActions.clear();
    auto attributes = std::make_unique<AttributeActions>();
    auto cells = std::make_unique<CellActions>();
    auto modes = std::make_unique<FixtureModeActions>();
    auto fixtures = std::make_unique<FixtureActions>(administrator);
    auto wheel = std::make_unique<WheelActions>();
    auto wheels = std::make_unique<WheelsActions>();

    attributes->mParent = cells.get();
    cells->mChild = attributes.get();
    cells->mParent = modes.get();
    modes->mChild = cells.get();
    // The fixture handler has two children: the mode handler for Paste Mode and the wheel handler
    // for Paste Wheel.
    modes->mParent = fixtures.get();
    fixtures->mChild = modes.get();
    fixtures->mParent = &mRootActions;
    wheel->mParent = wheels.get();
    wheels->mChild = wheel.get();
    wheels->mParent = fixtures.get();
    fixtures->mWheelChild = wheel.get();
    mRootActions.mChild = fixtures.get();
    mRootActions.Init(tree, nullptr, nullptr);

    // Handlers are keyed by the exact dynamic type, so a node of any other type gets no menu.
    mActions[&typeid(FixtureAttributeNode)] = std::move(attributes);
    mActions[&typeid(FixtureCellNode)] = std::move(cells);
    mActions[&typeid(FixtureModeNode)] = std::move(modes);
    mActions[&typeid(FixtureNode)] = std::move(fixtures);
    mActions[&typeid(FixtureAttrValuesNode)] = std::move(wheel);
    mActions[&typeid(AttrValuesNode)] = std::move(wheels);
    mTree = tree;
}

IActions* WorkSpaceActions::GetActionsForTreeItem(QStandardItem* item)
{
    if (item == nullptr)
        return nullptr;
    // typeid of the dereferenced item gives its most-derived type, which is the key used above.
    const auto found = mActions.find(&typeid(*item));
    if (found == mActions.end())
        return nullptr;
    IActions* handler = found->second.get();
    // The child handler gets this item as its parent node, where it would paste. The parent
    // handler gets the item's parent as its node, where a duplicate goes.
    handler->Init(mTree, item, item->parent());
    if (handler->mChild != nullptr)
        handler->mChild->Init(mTree, nullptr, item);
    if (handler->mParent != nullptr)
        handler->mParent->Init(mTree, item->parent(), nullptr);
    return handler;
}

void WorkSpaceActions::OnRightClickTreeNode(QPoint const& position, FixtureEditorWidget* panel)
{
    if (mTree == nullptr)
        return;
    const QPersistentModelIndex index = mTree->indexAt(position);
    const bool onNode = index.isValid();
    // A click on empty space uses the root actions, which offer Paste Fixture.
    IActions* handler = onNode ? GetActionsForTreeItem(mTree->mModel->itemFromIndex(index)) : &mRootActions;
    if (handler == nullptr)
        return;

    QMenu menu;
    menu.move(mTree->viewport()->mapToGlobal(position));
    const std::vector<bool> availability = handler->GetActionAvailability();
    for (int entry = 0; entry < handler->mMenuList.size(); ++entry) {
        QAction* action = menu.addAction(handler->mMenuList[entry]);
        action->setData(entry);
        // An entry is enabled only if the availability list covers its index and marks it true.
        action->setEnabled(static_cast<std::size_t>(entry) < availability.size()
                           && availability[std::size_t(entry)]);
    }
    // The panel may be destroyed while the menu runs. The QPointer then gives null instead of a
    // dangling panel.
    const QPointer<FixtureEditorWidget> shownPanel(panel);
    QAction* chosen = menu.exec();
    if (chosen == nullptr)
        return;
    // The tree may have changed while the menu ran: look the node up again.
    if (onNode) {
        // The persistent index turns invalid if the clicked node was removed while the menu was
        // open.
        if (!index.isValid())
            return;
        handler = GetActionsForTreeItem(mTree->mModel->itemFromIndex(index));
        if (handler == nullptr)
            return;
    }
    handler->HandleAction(chosen->data().toInt(), shownPanel.data());
}

void WorkSpaceActions::KeyAction(EKeyAction action, FixtureEditorWidget* panel)
{
    if (mTree == nullptr)
        return;
    IActions* handler = GetActionsForTreeItem(mTree->mModel->itemFromIndex(mTree->currentIndex()));
    if (handler == nullptr)
        return;
    switch (action) {
    // Keys skip the availability check. Paste with nothing copied leaves the item null, and
    // PasteItem then does nothing.
    case kKeyCopy: handler->CopyAction(); break;
    case kKeyPaste: handler->PasteAction(panel); break;
    case kKeyDelete: handler->DeleteAction(); break;
    }
}
