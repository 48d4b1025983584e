#pragma once

#include "KSFixtureLib/CefXmlLoader.h"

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

} // namespace cef_test
