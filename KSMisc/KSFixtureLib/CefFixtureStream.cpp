#include "KSFixtureLib/CefFixtureStream.h"

#include <QIODevice>

#include <utility>

namespace lxe {

namespace {

constexpr int kDropCharacters = 256 * 1024;

// Qt's DOM reader leaves out character data made of XML white space only.
bool IsXmlWhitespace(QStringView text)
{
    for (QChar const c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

} // namespace

CefFixtureStream::CefFixtureStream(QIODevice& device, CefProgress progress)
    : mDevice(device), mProgress(std::move(progress)), mFeed(device, mReader)
{
    mReader.setNamespaceProcessing(false);
    if (!mFeed.HasCodec())
        mError = QStringLiteral("the encoding the file names is not known");
}

QDomElement CefFixtureStream::Next()
{
    mDocument = QDomDocument();
    mSource.clear();
    while (!HasError()) {
        QXmlStreamReader::TokenType const token = mHeld ? mReader.tokenType() : ReadToken();
        mHeld = false;
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::StartElement && ++mDepth == 2
            && mReader.qualifiedName() == QLatin1String("Fixture"))
            return ReadFixture();
        if (token == QXmlStreamReader::EndElement && --mDepth == 0)
            break;
        if (mText.size() > kDropCharacters)
            DropBefore(mReader.characterOffset());
    }
    return QDomElement();
}

QXmlStreamReader::TokenType CefFixtureStream::ReadToken()
{
    QXmlStreamReader::TokenType const token = mFeed.ReadToken(&mText);
    if (token == QXmlStreamReader::Invalid && !mFeed.AtEndOfFile())
        mError = CefXmlLoader::ReaderError(mReader);
    return token;
}

// Called on the Fixture start tag: reads to its end tag and lets the DOM
// reader read that text.
QDomElement CefFixtureStream::ReadFixture()
{
    qint64 const tagEnd = mReader.characterOffset();
    qint64 const start = mBase + mText.lastIndexOf(QLatin1String("<Fixture"), int(tagEnd - mBase - 1));
    if (start < mBase)
        return Fail(QStringLiteral("a Fixture start tag was not found"));
    DropBefore(start);
    for (int depth = 1; depth > 0;) {
        QXmlStreamReader::TokenType const token = ReadToken();
        if (token == QXmlStreamReader::Invalid)
            return Fail(HasError() ? mError : QStringLiteral("the file ends inside a Fixture element"));
        depth += token == QXmlStreamReader::StartElement ? 1 : token == QXmlStreamReader::EndElement ? -1 : 0;
    }
    --mDepth;
    mSource = mText.mid(0, int(mReader.characterOffset() - mBase));
    DropBefore(mReader.characterOffset());
    QString message;
    int line = 0;
    if (!mDocument.setContent(mSource, &message, &line))
        return Fail(message + QStringLiteral(" at line %1 of a Fixture element").arg(line));
    if (NextSiblingIsText())
        mDocument.appendChild(mDocument.createTextNode(QString()));
    if (mProgress)
        mProgress(mDevice.pos(), mDevice.isSequential() ? 0 : mDevice.size());
    return mDocument.documentElement();
}

// Reads on to the node after the fixture as the DOM would have it: text that
// is not white space only, or a CDATA section. Any other token is held for
// Next.
bool CefFixtureStream::NextSiblingIsText()
{
    for (;;) {
        QXmlStreamReader::TokenType const token = ReadToken();
        if (token != QXmlStreamReader::Characters) {
            mHeld = token != QXmlStreamReader::Invalid;
            return false;
        }
        if (mReader.isCDATA() || !IsXmlWhitespace(mReader.text()))
            return true;
    }
}

void CefFixtureStream::DropBefore(qint64 offset)
{
    mText.remove(0, int(offset - mBase));
    mBase = offset;
}

QDomElement CefFixtureStream::Fail(QString const& reason)
{
    mError = reason;
    mDocument = QDomDocument();
    mSource.clear();
    return QDomElement();
}

} // namespace lxe
