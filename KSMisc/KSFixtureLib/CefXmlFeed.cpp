#include "KSFixtureLib/CefXmlFeed.h"

#include "KSFixtureLib/CefXmlLoader.h"

#include <QIODevice>
#include <QTextCodec>

#include <algorithm>

namespace lxe {

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;

bool IsXmlCharacter(QChar c)
{
    ushort const unit = c.unicode();
    return unit >= 0x20 ? unit < 0xFFFE : unit == '\t' || unit == '\n' || unit == '\r';
}

QString XmlCharactersOnly(QString const& text)
{
    auto const first = std::find_if_not(text.cbegin(), text.cend(), IsXmlCharacter);
    if (first == text.cend())
        return text;
    QString replaced = text;
    for (auto c = replaced.begin() + (first - text.cbegin()); c != replaced.end(); ++c) {
        if (!IsXmlCharacter(*c))
            *c = QChar::ReplacementCharacter;
    }
    return replaced;
}

} // namespace

CefXmlFeed::CefXmlFeed(QIODevice& device, QXmlStreamReader& reader)
    : mDevice(device), mReader(reader), mCodec(CefXmlLoader::DocumentCodec(device.peek(CefXmlLoader::kPrologBytes)))
{
    if (mCodec)
        mDecoder.reset(mCodec->makeDecoder());
}

CefXmlFeed::~CefXmlFeed() = default;

QXmlStreamReader::TokenType CefXmlFeed::ReadToken(QString* fed)
{
    for (;;) {
        QXmlStreamReader::TokenType const token = mReader.readNext();
        if (token != QXmlStreamReader::Invalid || mReader.error() != QXmlStreamReader::PrematureEndOfDocumentError
            || !Feed(fed))
            return token;
    }
}

bool CefXmlFeed::Feed(QString* fed)
{
    QByteArray const bytes = mDecoder ? mDevice.read(kChunkBytes) : QByteArray();
    if (bytes.isEmpty()) {
        mEndOfFile = true;
        return false;
    }
    QString const text = mDecoder->toUnicode(bytes);
    if (fed)
        *fed += text;
    // The reader takes the text as it is: the declaration's encoding is no longer its concern.
    mReader.addData(XmlCharactersOnly(text));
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
