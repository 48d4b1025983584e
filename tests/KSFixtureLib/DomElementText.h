#pragma once

// The text Qt's writer gives an element, so that an element found by the
// streaming reader can be compared with the same element of a whole DOM.

#include <QDomElement>
#include <QString>
#include <QTextStream>

namespace cef_test {

inline QString SavedElement(QDomElement const& element)
{
    QString text;
    QTextStream stream(&text);
    element.save(stream, 0, QDomNode::EncodingFromTextStream);
    stream.flush();
    return text;
}

} // namespace cef_test
