#include "source/FixtureListView.h"

#include "CAF/CAFCore/Persist/CAFStreams.h"
#include "CAF/CAFCore/Persist/IBinStreamClasses.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/FixtureLibraryProxies.h"
#include "source/WidestRowDelegate.h"

#include <QDrag>
#include <QMimeData>

namespace {

using OutStreamClass =
    ObjectFactoryClassObjectAccessor<IBinOutStreamClass, StaticTypeIdClass<CAFCore::kBinOutStreamClassId>>;

constexpr unsigned int kFirstAllocation = 9192;

} // namespace

FixtureListView::FixtureListView(QWidget* parent) : QListView(parent), mDelegate(new WidestRowDelegate(this))
{
    // Every row has one font and one icon size: without this the view would
    // measure each of the library's modes on every filter change.
    setUniformItemSizes(true);
    setItemDelegate(mDelegate);
}

void FixtureListView::setModel(QAbstractItemModel* model)
{
    QListView::setModel(model);
    if (model == nullptr)
        return;
    // Before the view lays the rows out again, which it does once events run.
    const auto forget = [this] { mDelegate->Forget(); };
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    connect(model, &QAbstractItemModel::rowsInserted, this, forget);
    connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(model, &QAbstractItemModel::dataChanged, this, forget);
}

COMPtr<lxe::FixtureClass> FixtureListView::GetFixtureClass(QModelIndex const& index) const
{
    if (mLibrary == nullptr || !index.isValid())
        return {};
    const COMPtr<IFixtureClass> found = mLibrary->GetClass(FixtureIdOf(index));
    return COMPtr<lxe::FixtureClass>(dynamic_cast<lxe::FixtureClass*>(found.Get()));
}

lxe::FixtureId FixtureListView::FixtureIdOf(QModelIndex const& index)
{
    return lxe::FixtureId(index.data(kFixtureIdRole).toULongLong());
}

bool FixtureListView::isLockedFixture(QModelIndex const& index)
{
    return (index.data(kFixtureFlagsRole).toLongLong() & lxe::kFixtureFlagLocked) != 0;
}

QByteArray FixtureListView::DragPayload(lxe::FixtureClass const& fixtureClass)
{
    IBinOutStreamClass* streams = OutStreamClass::Get();
    IBinOutStream* stream = nullptr;
    if (streams == nullptr || FAILED(streams->CreateGrowableMemStream(kFirstAllocation, &stream)) || !stream)
        return {};
    CAF::OutStream out(stream);
    stream->Release();
    fixtureClass.Write(stream, false);
    if (FAILED(out->StreamState()))
        return {};
    // Taken before the stream closes: no maps follow the record.
    unsigned int size = 0;
    auto const* data = static_cast<char const*>(out.GetBuffer(&size));
    return QByteArray(data, int(size));
}

void FixtureListView::startDrag(Qt::DropActions)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || isLockedFixture(current))
        return;
    const COMPtr<lxe::FixtureClass> fixtureClass = GetFixtureClass(current);
    if (!fixtureClass)
        return;
    const QByteArray payload = DragPayload(*fixtureClass);
    if (payload.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setData(kMimeType, payload);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Offered as a copy too: the workspace takes dropped fixtures only as copies,
    // and nothing here is removed whatever the target does.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}
