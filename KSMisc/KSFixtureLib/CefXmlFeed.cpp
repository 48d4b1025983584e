/*
 * Decodes a device chunk by chunk, using the codec that CefXmlLoader::DocumentCodec picks from the
 * device's first bytes. The stateful decoder keeps the bytes of a split character between Read
 * calls. Once reading is done, BadlyEncoded reports whether any decoding failed. BadlyEncodedLine
 * then rereads the device from its start to find the line where that happened.
 */
#include "KSFixtureLib/CefXmlFeed.h"

#include "KSFixtureLib/CefXmlLoader.h"

#include <QIODevice>
#include <QTextCodec>

namespace lxe {

// mCodec is declared before mDecoder, so the codec already exists when the decoder is made from
// it.
CefXmlFeed::CefXmlFeed(QIODevice& device)
    : mDevice(device), mCodec(CefXmlLoader::DocumentCodec(device)), mDecoder(mCodec->makeDecoder())
{
}

CefXmlFeed::~CefXmlFeed() = default;

bool CefXmlFeed::Read(QString& text)
{
    // This reads at most 256 KiB; an empty result ends the reading.
    QByteArray const bytes = mDevice.read(kChunkBytes);
    if (bytes.isEmpty())
        return false;
    mBytesRead += bytes.size();
    text += mDecoder->toUnicode(bytes);
    return true;
}

bool CefXmlFeed::BadlyEncoded() const
{
    return mDecoder->hasFailure();
}

int CefXmlFeed::BadlyEncodedLine()
{
    // A device that cannot be rewound gives 0.
    if (mDevice.isSequential() || !mDevice.seek(0))
        return 0;
    // A fresh decoder is used so that state left over from Read does not carry into this pass.
    std::unique_ptr<QTextDecoder> const decoder(mCodec->makeDecoder());
    int line = 1;
    while (!mDevice.atEnd()) {
        QByteArray const bytes = mDevice.readLine(kChunkBytes);
        // A CR alone ends a line too.
        for (int from = 0; from < bytes.size();) {
            int const cr = bytes.indexOf('\r', from);
            int const to = cr < 0 ? bytes.size() : cr + 1;
            decoder->toUnicode(bytes.constData() + from, to - from);
            if (decoder->hasFailure())
                return line;
            // When a chunk ends in a CR, the byte after it is peeked. The appended '\0' keeps
            // at(0) valid at the end of the file.
            char const next = to < bytes.size() ? bytes.at(to) : mDevice.peek(1).append('\0').at(0);
            line += cr >= 0 && next != '\n' ? 1 : 0;
            from = to;
        }
        line += bytes.endsWith('\n') ? 1 : 0;
    }
    return line;
}

QString CefXmlFeed::CodecName() const
{
    return QString::fromLatin1(mCodec->name());
}

} // namespace lxe
