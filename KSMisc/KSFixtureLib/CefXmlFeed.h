#pragma once

// lxe::CefXmlFeed gives a QXmlStreamReader a file's text chunk by chunk,
// decoded the way Qt's DOM reader decodes it (CefXmlLoader::DocumentCodec).
// Characters that XML forbids but the DOM reader has always taken (control
// characters such as U+0000) reach the stream reader as U+FFFD, one for one,
// so its character offsets stay those of the decoded text.

#include <QString>
#include <QXmlStreamReader>

#include <memory>

class QIODevice;
class QTextCodec;
class QTextDecoder;

namespace lxe {

class CefXmlFeed {
public:
    // The device must be open for reading, at the document's start.
    CefXmlFeed(QIODevice& device, QXmlStreamReader& reader);
    ~CefXmlFeed();

    // False when the declaration names an encoding Qt does not know.
    bool HasCodec() const { return mCodec != nullptr; }
    // The next token, with more of the file fed while the reader needs it;
    // Invalid at the end of the file or on an error. The text fed on the way
    // is appended to fed, when given.
    QXmlStreamReader::TokenType ReadToken(QString* fed = nullptr);
    // Whether the file ended before the reader was done.
    bool AtEndOfFile() const { return mEndOfFile; }
    bool BadlyEncoded() const;
    // The line of the first bad byte; the device is read again to find it.
    int BadlyEncodedLine();
    QString CodecName() const;

private:
    bool Feed(QString* fed);

    QIODevice& mDevice;
    QXmlStreamReader& mReader;
    QTextCodec* mCodec = nullptr;
    std::unique_ptr<QTextDecoder> mDecoder;
    bool mEndOfFile = false;
};

} // namespace lxe
