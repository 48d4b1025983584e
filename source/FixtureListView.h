#pragma once

// FixtureListView: the library panel's list of fixture modes. A row carries
// the composite fixture id and flags of its mode; dragging an unlocked row
// carries the fixture class as "kestravo/fixture" data, the bytes of its
// .ksfix file.

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "KSFixtureLib/FixtureStoreIds.h"
#include "util/COMPtr.h"

#include <QByteArray>
#include <QListView>

class WidestRowDelegate;

namespace lxe {
class KSFixtureLib;
}

class FixtureListView : public QListView {
public:
    explicit FixtureListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void SetLibrary(lxe::KSFixtureLib* library) { mLibrary = library; }
    // The class of the row's fixture; null for no row, no library, or a
    // fixture that left its store after the list was built.
    COMPtr<lxe::FixtureClass> GetFixtureClass(QModelIndex const& index) const;
    static lxe::FixtureId FixtureIdOf(QModelIndex const& index);
    static bool isLockedFixture(QModelIndex const& index);
    // The drag payload of the class; empty when it cannot be written.
    static QByteArray DragPayload(lxe::FixtureClass const& fixtureClass);

    static constexpr char kMimeType[] = "kestravo/fixture";

protected:
    // Only ever our own drag: the base class's would remove rows on a move drop.
    void startDrag(Qt::DropActions supportedActions) override;

private:
    lxe::KSFixtureLib* mLibrary = nullptr;
    WidestRowDelegate* mDelegate;
};
