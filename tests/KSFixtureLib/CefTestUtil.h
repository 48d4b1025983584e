#pragma once

#include "KSFixtureLib/CefXmlLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace cef_test {

// The document element of well-formed XML text; the document keeps it alive.
inline QDomElement Parse(QDomDocument& document, QString const& xml)
{
    QString error;
    EXPECT_TRUE(lxe::CefXmlLoader::Load(xml.toUtf8(), document, &error)) << error.toStdString();
    return document.documentElement();
}

// What the check made of a document held in memory.
struct CheckOutcome {
    bool taken = false;
    QString error;
    // How far the check read before it ended.
    qint64 bytesRead = 0;
};

inline CheckOutcome CheckBytes(QByteArray xml, lxe::CefProgress const& progress = {})
{
    QBuffer buffer(&xml);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    CheckOutcome outcome;
    outcome.taken = lxe::CefXmlLoader::Check(buffer, &outcome.error, progress);
    outcome.bytesRead = buffer.pos();
    return outcome;
}

// The fault text the action throws, or "" when it throws none.
inline std::string FaultOf(std::function<void()> const& action)
{
    try {
        action();
    } catch (std::string const& text) {
        return text;
    }
    return std::string();
}

// Attributes for a start tag, each with its number.
inline QByteArray TagAttributes(int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "='" + QByteArray::number(i) + "'";
    return attributes;
}

// Attribute definitions for an attribute-list declaration, each with its number.
inline QByteArray DeclaredAttributes(QByteArray const& definition, int count)
{
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += " a" + QByteArray::number(i) + " " + definition;
    return list;
}

} // namespace cef_test
