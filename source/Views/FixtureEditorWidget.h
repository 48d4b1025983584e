#pragma once

// FixtureEditorWidget: the base of the editor panels. A panel writes straight
// into the editable fixture and then tells the tree what changed: DataChanged
// after structural changes, UpdateNodeText after changes of a node's text.

#include <QMetaType>
#include <QPointer>
#include <QWidget>

class QAbstractItemModel;

namespace Fe {
class FixtureEditorDataItem;
}

enum ChildViewType : int {
    kChildViewMode = 1,
    kChildViewCell = 2,
    kChildViewWheel = 3,
    kChildViewAttribute = 4,
};
Q_DECLARE_METATYPE(ChildViewType)

class FixtureEditorWidget : public QWidget {
    Q_OBJECT

public:
    explicit FixtureEditorWidget(QWidget* parent = nullptr);

    virtual void AddItem() {}
    virtual void DeleteItem() {}
    // True when the panel added the item to the document itself and took it over.
    virtual bool PasteItem(Fe::FixtureEditorDataItem* item)
    {
        Q_UNUSED(item);
        return false;
    }
    // The tree node the panel was made for: only that node's pastes go through the panel.
    void SetNode(QObject* node) { mNode = node; }
    bool IsPanelOf(QObject const* node) const { return node != nullptr && mNode.data() == node; }
    QObject* Node() const { return mNode.data(); }

public slots:
    void ToParent();
    void ToGrandParent();

signals:
    void DataChanged();
    void UpdateNodeText();
    void ChildViewSelected(ChildViewType type, int index);
    void GoToParent(int level);
    // An edit the panel would not make; the text says why.
    void Refused(QString const& reason);

protected:
    // Every change of the model's rows or values is an edit of the fixture.
    void ReportEditsOf(QAbstractItemModel* model);

private:
    QPointer<QObject> mNode;
};
