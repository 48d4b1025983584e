#pragma once

// The workspace tree's items: one FixtureNode per workspace fixture, holding
// its class and owning the editable copy, with a node per mode, cell,
// attribute and wheel below it. Nodes own no document data; the Fe::Fixture
// owns everything the nodes point at.

#include "KSEngineBase/Client/AttributeType.h"
#include "KSEngineBase/Fixture/FixtureMacro.h"
#include "KSFixtureLib/WorkspaceSaveList.h"
#include "source/ChildNodesOnDemand.h"
#include "source/EditableFixture.h"
#include "source/FeFields.h"
#include "source/FixtureEditorDataStructures.h"
#include "util/COMPtr.h"

#include <QObject>
#include <QPointer>
#include <QStandardItem>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct IFixtureClass;
class FixtureEditorWidget;
class QWidget;

namespace Fe {
class FlatCopy;
}

namespace lxe {
class FixtureClass;
class KSFixtureLib;
} // namespace lxe

// What a fixture's nodes and panels share.
struct VelmoraParams {
    Fe::Fixture* mFixture = nullptr;
};

using OnStateMap = std::map<lxe::AttributeType, int>;

// Where the panels come from: the editor panels register their makers here;
// a node whose maker is missing has no panel.
struct EditorPanels {
    std::function<FixtureEditorWidget*(QWidget*, Fe::Fixture&, lxe::KSFixtureLib&, bool temporary)> fixture;
    std::function<FixtureEditorWidget*(QWidget*, VelmoraParams&, Fe::Mode&)> mode;
    std::function<FixtureEditorWidget*(QWidget*, VelmoraParams&, Fe::Cell&, Fe::Mode&, OnStateMap&)> cell;
    std::function<FixtureEditorWidget*(QWidget*, VelmoraParams&, Fe::Attribute&)> attribute;
    std::function<FixtureEditorWidget*(QWidget*, VelmoraParams&, Fe::AttributeValuesList&)> wheel;

    static EditorPanels& Get();
};

class WorkspaceEntry : public QStandardItem {
public:
    virtual QString GetText() const = 0;
    virtual IFixtureClass* GetFixture() = 0;
    virtual void SetFixture(IFixtureClass* fixtureClass) = 0;
    virtual QString GetReport() const = 0;
};

class NodeData {
public:
    virtual ~NodeData() = default;
};

class FixtureNodeData : public NodeData {
public:
    explicit FixtureNodeData(Fe::FixtureEditorDataItem* item) : mItem(item) {}
    virtual Fe::FixtureEditorDataItem* GetItemData() { return mItem; }

private:
    Fe::FixtureEditorDataItem* mItem;
};

class FixtureItemNode : public FixtureNodeData {
public:
    using FixtureNodeData::FixtureNodeData;
    virtual void PasteItem(Fe::FixtureEditorDataItem* item) { Q_UNUSED(item); }
};

// The nodes below derive from this mix-in after their item bases, so the
// meta-object lives here alone and their slots are its virtual slots.
class ViewAbleWorkspaceNode : public QObject {
    Q_OBJECT

public:
    virtual FixtureEditorWidget* CreateView(QWidget* parent) = 0;
    virtual void OnLooseFocus() {}

public slots:
    virtual void OnDataChanged() {}
    virtual void OnNodeTextChanged() {}
    // The cell panel's channel count changed, which may change its mode's.
    virtual void NumChannelsChanged() {}
};

// The node of one fixture. Its mode nodes and its "Wheels" group, like every
// node below them, are built only when they are needed (ChildNodesOnDemand):
// a fixture of thousands of modes comes into the tree as one row.
class FixtureNode : public WorkspaceEntry,
                    public FixtureItemNode,
                    public ViewAbleWorkspaceNode,
                    public ChildNodesOnDemand {
public:
    FixtureNode(IFixtureClass* fixtureClass, lxe::KSFixtureLib& library, bool temporary);
    // From the copy and its verdict made ahead, maybe on another thread.
    FixtureNode(EditableFixture made, lxe::KSFixtureLib& library, bool temporary);
    ~FixtureNode() override;

    int type() const override { return kFixtureNodeType; }

    QString GetText() const override;
    IFixtureClass* GetFixture() override { return mClass; }
    void SetFixture(IFixtureClass* fixtureClass) override;
    QString GetReport() const override;
    // The class rebuilt from the editable copy; it replaces the held one.
    virtual IFixtureClass* GetFixtureClass();
    // A save's copy of the fixture (Fe::FlatCopy), taken on in a slice until
    // `until`: true once whole. A copy begun before the fixture was marked
    // again begins anew. Not for a fixture whose panel is open, which may
    // have written into it unseen: its copy is taken whole when the save's
    // list is made.
    bool TakeCopy(std::chrono::steady_clock::time_point until);
    // Once the copy is whole and the fixture changed since the last save: the
    // maker of its class, which the worker may make ahead of the write.
    std::shared_ptr<lxe::ClassMaker> const& ChangedCopy() const { return mMaker; }
    bool HasCopy() const { return mCopy != nullptr || mCopied; }
    // A save given up before its list was made: the next one looks again.
    void DropCopy();
    // What a workspace save writes of the fixture, from its copy (taken whole
    // now where it is not, or it was marked since): the class the last save
    // wrote, or the one read from the workspace file, while the document is
    // as it was then; else the maker of its class from the copy, which the
    // save's worker runs (TakeClassMade takes the class back).
    lxe::FixtureToSave ToSave();
    // The class the file holds for the fixture while it is as the last save left it.
    IFixtureClass* GetSavedClass() const { return mSavedClass.Get(); }
    // The class a save made of the fixture as it was then is the one saved;
    // the class it replaces is handed back, to be let go off the window's thread.
    COMPtr<IFixtureClass> TakeClassMade(IFixtureClass* made);
    // The save could not make the class (memory ran short): the file keeps
    // the class it held, and the next save copies the fixture again.
    void ClassNotMade();
    // The held class is what the workspace file holds for the fixture.
    void MarkSaved();
    // Something was given the means to change the editable copy: the next
    // save takes its fingerprint. Only marked fixtures are looked at.
    void MarkChanged();
    bool IsMarkedChanged() const { return mMarked; }
    // A panel of the fixture or of a node below it edits the copy directly:
    // while it lives, the fixture stays marked.
    void WatchPanel(QObject* panel);
    bool HasPanel() const;
    FixtureEditorWidget* CreateView(QWidget* parent) override;
    void OnDataChanged() override;
    void OnNodeTextChanged() override;
    void PasteItem(Fe::FixtureEditorDataItem* item) override;

    void SetTemporaryState(bool temporary);
    bool IsTemporary() const { return mTemporary; }
    bool CheckIntegritySetBackground();
    // The next thousands of mode nodes, then the "Wheels" group.
    void FetchChildNodes() override;
    void RebuildChildNodes() override;
    bool ExistsCloud(bool production, bool byName);
    bool AncestryExistsCloud();

    // For a change: the fixture is marked.
    Fe::Fixture& GetEditFixture();
    Fe::Fixture const& ReadEditFixture() const { return *mFixture; }
    // The "Wheels" group, or null while the fixture has no wheel or its
    // child nodes are not built.
    class AttrValuesNode* GetWheelsNode() const;

protected:
    std::size_t ChildItemCount() const override;

private:
    // The background of the integrity verdict, and yellow for a fixture a cache holds.
    void ShowIntegrity(bool passes);
    // Whether every child node built still stands for the fixture's item at its row.
    bool ChildrenMatchFixture() const;
    // The mode nodes built, the first of the fixture's modes.
    int ModeNodesBuilt() const;
    void PasteWheel(Fe::AttributeValuesList* wheel);
    void RenewChildTexts();

    IFixtureClass* mClass;
    std::unique_ptr<Fe::Fixture> mFixture;
    VelmoraParams mParams;
    lxe::KSFixtureLib& mLibrary;
    bool mTemporary = false;
    // The mark stays while a panel lives.
    void Unmark();
    // The whole copy tells whether the fixture changed since the last save.
    void CopyTaken();
    void ForgetCopy();

    // The class saved last and the editable copy's fingerprint then.
    COMPtr<IFixtureClass> mSavedClass;
    std::uint64_t mSavedFingerprint = 0;
    bool mMarked = true;
    // A copy being taken; once whole, its fingerprint and, where the fixture
    // changed, the maker holding it.
    std::unique_ptr<Fe::FlatCopy> mCopy;
    bool mCopied = false;
    std::uint64_t mCopyFingerprint = 0;
    std::shared_ptr<lxe::ClassMaker> mMaker;
    // What the last copy held, for the next one to take its room at once.
    Fe::fields::Size mCopySize;
    std::vector<QPointer<QObject>> mPanels;
};

class FixtureModeNode : public FixtureItemNode,
                        public QStandardItem,
                        public ViewAbleWorkspaceNode,
                        public ChildNodesOnDemand {
public:
    FixtureModeNode(VelmoraParams& params, Fe::Mode* mode);

    void PasteItem(Fe::FixtureEditorDataItem* item) override;
    FixtureEditorWidget* CreateView(QWidget* parent) override;
    void OnDataChanged() override;
    void OnNodeTextChanged() override;
    void OnLooseFocus() override;

    int type() const override { return kModeNodeType; }
    void RebuildChildNodes() override;
    // The node's text alone; OnNodeTextChanged also counts as an edit.
    void UpdateModeText();
    bool MatchesMode(Fe::Mode const* mode) const;
    // The texts of the node and of every cell and attribute node below it.
    void RenewTexts();
    Fe::Mode* GetMode() const { return mMode; }
    OnStateMap& GetOnStates() { return mOnStates; }

protected:
    std::size_t ChildItemCount() const override;

private:
    // The ON value and the stored level of each type as the macro gave them.
    struct ReadOnState {
        int value;
        std::uint32_t level;
    };

    void ReadOnStates();
    lxe::FixtureMacro OnStatesMacro() const;

    OnStateMap mOnStates;
    Fe::Mode* mMode;
    VelmoraParams& mParams;
    std::map<lxe::AttributeType, ReadOnState> mReadOnStates;
};

class FixtureCellNode : public FixtureItemNode,
                        public QStandardItem,
                        public ViewAbleWorkspaceNode,
                        public ChildNodesOnDemand {
public:
    FixtureCellNode(VelmoraParams& params, unsigned int row, FixtureModeNode* modeNode, Fe::Cell* cell);

    void PasteItem(Fe::FixtureEditorDataItem* item) override;
    FixtureEditorWidget* CreateView(QWidget* parent) override;
    void OnDataChanged() override;
    void OnNodeTextChanged() override;
    void OnLooseFocus() override;

    void NumChannelsChanged() override;

    int type() const override { return kCellNodeType; }
    void UpdateCellText();
    void RebuildChildNodes() override;
    FixtureModeNode* GetModeNode() const { return mModeNode; }
    Fe::Cell* GetCell() const { return mCell; }

protected:
    std::size_t ChildItemCount() const override;

private:
    FixtureModeNode* mModeNode;
    VelmoraParams& mParams;
    Fe::Cell* mCell;
};

class FixtureAttributeNode : public FixtureItemNode, public QStandardItem, public ViewAbleWorkspaceNode {
public:
    FixtureAttributeNode(VelmoraParams& params, unsigned int row, Fe::AttributeEntryArray& attributes);

    FixtureEditorWidget* CreateView(QWidget* parent) override;
    void OnDataChanged() override;
    void UpdateText();
    Fe::AttributeEntryArray& GetAttributes() const { return mAttributes; }

private:
    VelmoraParams& mParams;
    Fe::AttributeEntryArray& mAttributes;
    lxe::AttributeType mShownType;
};

class AttrValuesNode : public FixtureItemNode, public QStandardItem, public ChildNodesOnDemand {
public:
    AttrValuesNode(VelmoraParams& params, FixtureNode* fixtureNode, Fe::Fixture* fixture);

    void PasteItem(Fe::FixtureEditorDataItem* item) override;
    int type() const override { return kWheelsNodeType; }
    void RebuildChildNodes() override;
    void RenewTexts();
    FixtureNode* GetFixtureNode() const { return mFixtureNode; }

protected:
    std::size_t ChildItemCount() const override;

private:
    VelmoraParams& mParams;
    FixtureNode* mFixtureNode;
    Fe::Fixture* mFixture;
};

class FixtureAttrValuesNode : public FixtureItemNode, public QStandardItem, public ViewAbleWorkspaceNode {
public:
    FixtureAttrValuesNode(VelmoraParams& params, FixtureNode* fixtureNode, Fe::AttributeValuesList* wheel);

    FixtureEditorWidget* CreateView(QWidget* parent) override;
    void OnDataChanged() override;
    void OnNodeTextChanged() override;
    void UpdateNodeText();
    Fe::AttributeValuesList* GetWheel() const { return mWheel; }

private:
    VelmoraParams& mParams;
    FixtureNode* mFixtureNode;
    Fe::AttributeValuesList* mWheel;
};

// One fixture file shown as it reads; the workspace itself never makes one.
class FixtureFileEntry : public WorkspaceEntry {
public:
    explicit FixtureFileEntry(QString const& path);
    ~FixtureFileEntry() override;

    QString GetText() const override;
    IFixtureClass* GetFixture() override { return mClass; }
    void SetFixture(IFixtureClass* fixtureClass) override;
    QString GetReport() const override;
    // What reading the file said.
    QString const& GetReadReport() const { return mReport; }

private:
    QString mPath;
    QString mReport;
    IFixtureClass* mClass = nullptr;
};

// The fixture node at or above the item, or null.
FixtureNode* FindFixtureNode(QStandardItem* item);
