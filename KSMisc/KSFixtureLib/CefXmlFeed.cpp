#include "KSFixtureLib/CefXmlFeed.h"

#include "KSFixtureLib/CefXmlLoader.h"

#include <QIODevice>
#include <QTextCodec>

namespace lxe {

CefXmlFeed::CefXmlFeed(QIODevice& device)
    : mDevice(device), mCodec(CefXmlLoader::DocumentCodec(device))
{
    if (mCodec)
        mDecoder.reset(mCodec->makeDecoder());
}

CefXmlFeed::~CefXmlFeed() = default;

bool CefXmlFeed::Read(QString& text)
{
    QByteArray const bytes = mDecoder ? mDevice.read(kChunkBytes) : QByteArray();
    if (bytes.isEmpty())
        return false;
    mBytesRead += bytes.size();
    text += mDecoder->toUnicode(bytes);
    return true;
}

bool CefXmlFeed::BadlyEncoded() const
{
    return mDecoder && mDecoder->hasFailure();
}

int CefXmlFeed::BadlyEncodedLine()
{
    if (!mCodec || mDevice.isSequential() || !mDevice.seek(0))
        return 0;
    std::unique_ptr<QTextDecoder> const decoder(mCodec->makeDecoder());
    int line = 1;
    while (!mDevice.atEnd()) {
        QByteArray const bytes = mDevice.readLine(kChunkBytes);
        decoder->toUnicode(bytes);
        if (decoder->hasFailure())
            return line;
        line += bytes.endsWith('\n') ? 1 : 0;
    }
    return line;
}

QString CefXmlFeed::CodecName() const
{
    return mCodec ? QString::fromLatin1(mCodec->name()) : QString();
}

} // namespace lxe
