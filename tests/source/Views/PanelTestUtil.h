#pragma once

// What the editor panels' tests share: a real application library whose
// cached cloud manufacturers the test chooses, the user's privilege for one
// test, the stored auto-offset choices put back afterwards, child lookups by
// object name, a real double-click, and screenshots when asked for.

#include "../WorkspaceTestUtil.h"
#include "KSFixtureLib/KSFixtureLib.h"
#include "source/GlobalPrivilege.h"
#include "utils/Settings.h"

#include <QAbstractItemView>
#include <QDir>
#include <QNetworkAccessManager>
#include <QtTest>

#include <gtest/gtest.h>

#include <string>

namespace panel_test {

class Library {
public:
    explicit Library(QStringList const& cloudManufacturers = {"Acme", "Beam"})
    {
        for (QString const& name : cloudManufacturers)
            mLibrary.AddManufacturerNameToCache(name);
    }
    lxe::KSFixtureLib& Get() { return mLibrary; }

private:
    QNetworkAccessManager mManager;
    lxe::KSFixtureLib mLibrary{mManager};
};

class Privilege {
public:
    explicit Privilege(int level) : mOld(privilege::gGlobalPrivilege) { privilege::gGlobalPrivilege = level; }
    ~Privilege() { privilege::gGlobalPrivilege = mOld; }

private:
    int mOld;
};

// Puts a stored bool choice that a test changes back as it was, removing it
// again when it was not stored: later tests then read the default.
class KeptSetting {
public:
    explicit KeptSetting(std::string key)
        : mKey(std::move(key)), mHad(GlobalSettings::hasValue(mKey)),
          mOld(GlobalSettings::getValue<bool>(mKey, false))
    {
    }
    ~KeptSetting()
    {
        if (mHad)
            GlobalSettings::setValue<bool>(mKey, mOld);
        else
            GlobalSettings::removeValue(mKey);
    }

private:
    std::string mKey;
    bool mHad;
    bool mOld;
};

template <class T>
T* Child(QWidget& panel, char const* name)
{
    T* child = panel.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        ADD_FAILURE() << "no child " << name;
    return child;
}

// Qt 5 sees a double-click only after a click on the same point.
inline void DoubleClick(QAbstractItemView& view, QModelIndex const& index)
{
    QPoint const point = view.visualRect(index).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

// With KS_SCREENSHOT_DIR set, the panel's picture goes there as name.png.
inline void Screenshot(QWidget& panel, QString const& name)
{
    QByteArray const folder = qgetenv("KS_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    panel.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
}

inline QStringList TabOrder(QWidget& panel, QStringList const& names)
{
    QStringList order;
    QWidget* widget = panel.findChild<QWidget*>(names.front());
    for (int i = 0; widget != nullptr && i < names.size(); ++i) {
        order << widget->objectName();
        widget = widget->nextInFocusChain();
        while (widget != nullptr && !names.contains(widget->objectName()) && widget != &panel)
            widget = widget->nextInFocusChain();
    }
    return order;
}

} // namespace panel_test
