#pragma once

// What the item model tests share: QAbstractItemModelTester watching a model
// with its complaints collected, and a log of the model's signals in order.

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace model_test {

// Collects the Qt warnings (the tester's complaints among them) while alive.
class QtWarnings {
public:
    QtWarnings() : mPrevious(qInstallMessageHandler(&Collect)) { Lines().clear(); }
    ~QtWarnings() { qInstallMessageHandler(mPrevious); }
    QtWarnings(QtWarnings const&) = delete;
    QtWarnings& operator=(QtWarnings const&) = delete;

    static QStringList& Lines()
    {
        static QStringList sLines;
        return sLines;
    }

private:
    static void Collect(QtMsgType type, QMessageLogContext const&, QString const& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            Lines().append(text);
    }

    QtMessageHandler mPrevious;
};

// The tester over a model for the whole of a test; any complaint fails it.
class WatchedModel {
public:
    explicit WatchedModel(QAbstractItemModel* model)
        : mTester(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning))
    {
    }
    ~WatchedModel() { EXPECT_EQ(QtWarnings::Lines().join(QLatin1Char('\n')).toStdString(), ""); }

private:
    QtWarnings mWarnings;
    std::unique_ptr<QAbstractItemModelTester> mTester;
};

// The structural and data signals of a model as text, in the order emitted:
// "inserted 2-2", "removed 0-1", "changed 0,0-2,4", "reset".
class SignalLog {
public:
    explicit SignalLog(QAbstractItemModel* model)
    {
        QObject::connect(
            model, &QAbstractItemModel::rowsInserted, model, [this](QModelIndex const&, int first, int last) {
                Add("inserted " + std::to_string(first) + "-" + std::to_string(last));
            });
        QObject::connect(
            model, &QAbstractItemModel::rowsRemoved, model, [this](QModelIndex const&, int first, int last) {
                Add("removed " + std::to_string(first) + "-" + std::to_string(last));
            });
        QObject::connect(model,
                         &QAbstractItemModel::dataChanged,
                         model,
                         [this](QModelIndex const& from, QModelIndex const& to) {
                             Add("changed " + std::to_string(from.row()) + "," + std::to_string(from.column())
                                 + "-" + std::to_string(to.row()) + "," + std::to_string(to.column()));
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [this] { Add("reset"); });
    }

    void Add(std::string const& entry) { mEntries.push_back(entry); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> entries;
        entries.swap(mEntries);
        return entries;
    }

private:
    std::vector<std::string> mEntries;
};

using Log = std::vector<std::string>;

// Empty when every item below the model's root belongs to the model and has a
// valid index: an item outside it announces no row changes to the views.
inline std::string NodesOutsideModel(QStandardItemModel& model)
{
    int outside = 0;
    std::string first;
    const std::function<void(QStandardItem const*, std::string const&)> walk =
        [&](QStandardItem const* item, std::string const& path) {
            for (int row = 0; row < item->rowCount(); ++row) {
                QStandardItem const* child = item->child(row);
                if (child == nullptr)
                    continue;
                const std::string childPath = path + " / " + child->text().toStdString();
                if ((child->model() != &model || !child->index().isValid()) && outside++ == 0)
                    first = childPath;
                walk(child, childPath);
            }
        };
    walk(model.invisibleRootItem(), std::string());
    return outside == 0 ? std::string() : std::to_string(outside) + " nodes outside the model, first" + first;
}

} // namespace model_test
