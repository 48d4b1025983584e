#pragma once

// lxe::CefXmlFeed reads a file's text chunk by chunk, decoded the way Qt's DOM
// reader decodes it (CefXmlLoader::DocumentCodec). The decoder carries the
// bytes of a character that a chunk boundary splits over to the next chunk;
// a surrogate pair may still come out in two chunks, so callers join the text
// before they read it.

#include <QString>

#include <memory>

class QIODevice;
class QTextCodec;
class QTextDecoder;

namespace lxe {

class CefXmlFeed {
public:
    static constexpr qint64 kChunkBytes = 256 * 1024;

    // The device must be open for reading, at the document's start.
    explicit CefXmlFeed(QIODevice& device);
    ~CefXmlFeed();

    // Appends the next chunk's text; false at the end of the file.
    bool Read(QString& text);
    bool BadlyEncoded() const;
    // The line of the first bad byte; the device is read again to find it.
    int BadlyEncodedLine();
    QString CodecName() const;
    qint64 BytesRead() const { return mBytesRead; }

private:
    QIODevice& mDevice;
    QTextCodec* mCodec;
    std::unique_ptr<QTextDecoder> mDecoder;
    qint64 mBytesRead = 0;
};

} // namespace lxe
