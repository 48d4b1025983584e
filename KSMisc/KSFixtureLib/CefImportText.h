#pragma once

// The import text stored with each class converted from a CEF file: the
// Fixture element as Qt's DOM saves it, but with each element's attributes in
// the order the file gives them. Qt's DOM keeps attributes in a hash whose
// order changes from run to run, so the saved text alone would differ between
// two conversions of one file.

#include <QDomElement>
#include <QString>

#include <string>

namespace lxe {

// source is the element's text in the file. Attributes the file does not
// order for an element (the text stops reading as XML before it) follow in
// name order.
std::string CefImportText(QDomElement const& fixture, QString const& source);

} // namespace lxe
