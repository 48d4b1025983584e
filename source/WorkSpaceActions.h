/*
 * Declares the context-menu handlers for workspace tree nodes. IActions is the interface that
 * menus and key presses call. Actions<Node, ParentNode> binds a handler to a node and its parent
 * by class, and each concrete handler keeps its own copied item, which IsCopied reports.
 * WorkSpaceActions keys its handlers by type_info and keeps one DefaultActions by value beside
 * that map. Init must run before a handler acts, because the node pointers start out null.
 */
#pragma once

// The workspace tree's context actions: one handler per node class decides
// which menu entries a node offers and what they do. The handlers form a chain
// that mirrors the tree; each holds the last item copied at its level, and the
// handler one level up pastes it. WorkSpaceActions maps a node to its handler.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "source/FixtureEditorDataStructures.h"
#include "util/COMPtr.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

class AttrValuesNode;
class FixtureAttrValuesNode;
class FixtureAttributeNode;
class FixtureCellNode;
class FixtureEditorWidget;
class FixtureModeNode;
class FixtureNode;
class QPoint;
class QStandardItem;
class WorkspaceTree;

class IActions {
public:
    virtual ~IActions() = default;
    // Binds the handler to a tree node and its parent; later actions work on the pair bound last.
    virtual void Init(WorkspaceTree* tree, QStandardItem* node, QStandardItem* parentNode) = 0;
    virtual void DeleteAction() {}
    virtual void CopyAction() {}
    // Inserts an item taken from the child handler's copy under this handler's node; every handler
    // must supply it.
    virtual void PasteItem(FixtureEditorWidget* panel, Fe::FixtureEditorDataItem* item) = 0;
    virtual void PasteAction(FixtureEditorWidget* panel) { Q_UNUSED(panel); }
    virtual void DuplicateAction(FixtureEditorWidget* panel) { Q_UNUSED(panel); }
    virtual void NewAction(FixtureEditorWidget* panel) { Q_UNUSED(panel); }
    // Takes the pointer by reference so that a handler can swap in another item before the parent
    // pastes it; the default leaves it untouched.
    virtual void PrepareForPaste(Fe::FixtureEditorDataItem*& item) { Q_UNUSED(item); }
    virtual bool IsCopied() const { return false; }
    virtual std::vector<bool> GetActionAvailability() const;
    virtual void HandleAction(int index, FixtureEditorWidget* panel);

    // Menu entry texts; the paste index given to PasteAvailability is a position in this list.
    QList<QString> mMenuList;
    // The handler one level down, whose IsCopied decides whether this level offers paste.
    IActions* mChild = nullptr;
    IActions* mParent = nullptr;

protected:
    // The entries with the paste entry at the index enabled while the child holds a copy.
    std::vector<bool> PasteAvailability(int pasteIndex) const;
};

template <class Node, class ParentNode>
class Actions : public IActions {
public:
    void Init(WorkspaceTree* tree, QStandardItem* node, QStandardItem* parentNode) override
    {
        mTree = tree;
        // A node or parent of another class yields null here rather than a misread pointer, so
        // actions must expect a null mNode or mParentNode.
        mNode = dynamic_cast<Node*>(node);
        mParentNode = dynamic_cast<ParentNode*>(parentNode);
    }
    void PasteItem(FixtureEditorWidget* panel, Fe::FixtureEditorDataItem* item) override;
    void PasteAction(FixtureEditorWidget* panel) override;
    void DuplicateAction(FixtureEditorWidget* panel) override;

protected:
    Node* mNode = nullptr;
    ParentNode* mParentNode = nullptr;
    WorkspaceTree* mTree = nullptr;
};

class AttributeActions : public Actions<FixtureAttributeNode, FixtureCellNode> {
public:
    AttributeActions();
    void DeleteAction() override;
    void CopyAction() override;
    void PrepareForPaste(Fe::FixtureEditorDataItem*& item) override;
    bool IsCopied() const override { return mCopy != nullptr; }

private:
    std::unique_ptr<Fe::Attribute> mCopy;
};

class CellActions : public Actions<FixtureCellNode, FixtureModeNode> {
public:
    CellActions();
    void DeleteAction() override;
    void CopyAction() override;
    void PrepareForPaste(Fe::FixtureEditorDataItem*& item) override;
    bool IsCopied() const override { return mCopy != nullptr; }
    // Cells offer paste at menu position 3, which must stay in step with the entries the
    // constructor sets up.
    std::vector<bool> GetActionAvailability() const override { return PasteAvailability(3); }

private:
    std::unique_ptr<Fe::Cell> mCopy;
};

class FixtureModeActions : public Actions<FixtureModeNode, FixtureNode> {
public:
    FixtureModeActions();
    void DeleteAction() override;
    void CopyAction() override;
    void PrepareForPaste(Fe::FixtureEditorDataItem*& item) override;
    bool IsCopied() const override { return mModeCopy != nullptr; }
    std::vector<bool> GetActionAvailability() const override { return PasteAvailability(3); }

private:
    std::unique_ptr<Fe::Mode> mModeCopy;
};

// With QStandardItem as ParentNode, any parent item binds.
class FixtureActions : public Actions<FixtureNode, QStandardItem> {
public:
    explicit FixtureActions(bool administrator);
    // A fixture without a "Wheels" group offers "Paste Wheel" last.
    void Init(WorkspaceTree* tree, QStandardItem* node, QStandardItem* parentNode) override;
    void DeleteAction() override;
    void CopyAction() override;
    // The copy is a reference-counted fixture class held in a COMPtr, so validity stands in for a
    // null check.
    bool IsCopied() const override { return mCopy.IsValid(); }
    std::vector<bool> GetActionAvailability() const override;
    void HandleAction(int index, FixtureEditorWidget* panel) override;

    void ViewAsJson();
    lxe::FixtureClass* GetCopy() const { return mCopy.Get(); }

    // The wheel handler, whose copy "Paste Wheel" pastes.
    IActions* mWheelChild = nullptr;

private:
    void PasteWheel(FixtureEditorWidget* panel);
    bool OffersPasteWheel() const;

    COMPtr<lxe::FixtureClass> mCopy;
    // Fixed at construction.
    bool mAdministrator;
};

class WheelActions : public Actions<FixtureAttrValuesNode, AttrValuesNode> {
public:
    WheelActions();
    void DeleteAction() override;
    void CopyAction() override;
    void PrepareForPaste(Fe::FixtureEditorDataItem*& item) override;
    void Init(WorkspaceTree* tree, QStandardItem* node, QStandardItem* parentNode) override;
    bool IsCopied() const override { return mCopy != nullptr; }

private:
    std::unique_ptr<Fe::AttributeValuesList> mCopy;
    // The fixture a paste goes to: the group's, or the fixture itself without one.
    FixtureNode* mTargetFixture = nullptr;
};

// Paste is the first entry of the Wheels group menu.
class WheelsActions : public Actions<AttrValuesNode, FixtureNode> {
public:
    WheelsActions();
    std::vector<bool> GetActionAvailability() const override { return PasteAvailability(0); }
    void HandleAction(int index, FixtureEditorWidget* panel) override;
};

// Both parameters are QStandardItem, so Init binds any item and its parent.
class DefaultActions : public Actions<QStandardItem, QStandardItem> {
public:
    DefaultActions();
    void PasteItem(FixtureEditorWidget* panel, Fe::FixtureEditorDataItem* item) override;
    std::vector<bool> GetActionAvailability() const override { return PasteAvailability(0); }
    void HandleAction(int index, FixtureEditorWidget* panel) override;
};

// Explicit values, so the numbers stay fixed if entries are reordered.
enum EKeyAction { kKeyCopy = 0, kKeyPaste = 1, kKeyDelete = 2 };

class WorkSpaceActions {
public:
    void init(WorkspaceTree* tree, bool administrator);
    IActions* GetActionsForTreeItem(QStandardItem* item);
    void OnRightClickTreeNode(QPoint const& position, FixtureEditorWidget* panel);
    void KeyAction(EKeyAction action, FixtureEditorWidget* panel);

private:
    // Keyed by the address of a dynamic type's type_info; a subclass has its own type_info and
    // does not match its base's entry.
    std::map<std::type_info const*, std::unique_ptr<IActions>> mActions;
    DefaultActions mRootActions;
    WorkspaceTree* mTree = nullptr;
};
