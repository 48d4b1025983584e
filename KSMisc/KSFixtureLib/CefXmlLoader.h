#pragma once

// The one way CEF fixture files and filter files become DOM trees. Files come
// from other libraries and users' disks, so the loader caps their size and
// refuses a document type that declares entities before anything is expanded
// (one entity repeated many times grows without bound). A refused file reads
// like one that is not well-formed.

#include <QDomDocument>
#include <QString>

class QIODevice;

namespace lxe {

class CefXmlLoader {
public:
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

    // The device must be open for reading. On failure the document is left
    // empty and error receives the reason.
    static bool Load(QIODevice& device, QDomDocument& document, QString* error = nullptr);
    static bool Load(QByteArray const& bytes, QDomDocument& document, QString* error = nullptr);

private:
    static bool DeclaresEntities(QByteArray const& bytes);
};

} // namespace lxe
