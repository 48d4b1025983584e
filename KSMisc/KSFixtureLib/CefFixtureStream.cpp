/*
 * Walks a CEF document token by token with CefXmlScanner, skipping everything except the root's
 * Fixture children, and parses each fixture's text into its own QDomDocument. On its first call
 * Next finds the root. It then reads tokens until a Fixture start tag, the root's end tag or the
 * end of input, which is an error; any other child element is read through and released. A token
 * read ahead by NextSiblingIsText is held, and ReadToken gives it back first. Fail records the
 * reason and clears the document, after which Next returns null.
 */
#include "KSFixtureLib/CefFixtureStream.h"

#include "KSFixtureLib/CefXmlPieces.h"

#include <QIODevice>

#include <utility>

namespace lxe {

CefFixtureStream::CefFixtureStream(QIODevice& device, CefProgress progress)
    : mDevice(device), mProgress(std::move(progress)), mScanner(device, mProgress)
{
}

QDomElement CefFixtureStream::Next()
{
    // Both are reset so the previous fixture's tree and text do not stay alive.
    mDocument = QDomDocument();
    mSource.clear();
    if (HasError() || mDone || (!mInRoot && !FindRoot()))
        return QDomElement();
    for (;;) {
        CefXmlScanner::Token const token = ReadToken();
        switch (token.kind) {
        case CefXmlScanner::Kind::kEnd:
            // Running out of input inside the root is an error, using the scanner's own message
            // when it has one.
            return Fail(mScanner.Error().isEmpty() ? QStringLiteral("the file ends inside the root element")
                                                   : mScanner.Error());
        // The root's end tag means there are no more fixtures.
        case CefXmlScanner::Kind::kEndTag: mDone = true; return QDomElement();
        case CefXmlScanner::Kind::kStartTag:
        case CefXmlScanner::Kind::kEmptyTag: {
            if (mScanner.Name(token) == QLatin1String("Fixture"))
                return ReadFixture(token);
            CefXmlScanner::Token element;
            if (!mScanner.ReadElement(token, 2, element))
                return Fail(mScanner.Error());
            mScanner.Release();
            break;
        }
        default: break;
        }
    }
}

// Passes over what comes before the root's start tag.
bool CefFixtureStream::FindRoot()
{
    for (CefXmlScanner::Token token = ReadToken(); token.kind != CefXmlScanner::Kind::kEnd;
         token = ReadToken()) {
        if (CefXmlPieces::IsStartTag(token)) {
            mInRoot = token.kind == CefXmlScanner::Kind::kStartTag;
            // A root written as an empty tag has no children, so the read ends with no fixtures
            // and no error.
            mDone = !mInRoot;
            return mInRoot;
        }
    }
    Fail(mScanner.Error().isEmpty() ? QStringLiteral("the file holds no element") : mScanner.Error());
    return false;
}

CefXmlScanner::Token CefFixtureStream::ReadToken()
{
    if (!mHolding)
        return mScanner.Next();
    mHolding = false;
    return mHeld;
}

QDomElement CefFixtureStream::ReadFixture(CefXmlScanner::Token const& startTag)
{
    CefXmlScanner::Token fixture;
    if (!mScanner.ReadElement(startTag, 2, fixture))
        return Fail(mScanner.Error());
    // The text is kept so that callers can store the fixture as the file wrote it.
    mSource = mScanner.Text(fixture).toString();
    mScanner.Release();
    QString message;
    int line = 0;
    if (!mDocument.setContent(mSource, &message, &line))
        return Fail(message + QStringLiteral(" at line %1 of a Fixture element").arg(line));
    if (NextSiblingIsText())
        mDocument.appendChild(mDocument.createTextNode(QString()));
    // A sequential device reports a total of 0.
    if (mProgress)
        mProgress(mDevice.pos(), mDevice.isSequential() ? 0 : mDevice.size());
    return mDocument.documentElement();
}

// Reads on to the node after the fixture as the DOM would have it. A token
// that gives no text node is held for Next.
bool CefFixtureStream::NextSiblingIsText()
{
    for (;;) {
        CefXmlScanner::Token const token = mScanner.Next();
        switch (CefXmlPieces::NodeOf(
            token, token.kind == CefXmlScanner::Kind::kEnd ? QStringView() : mScanner.Text(token))) {
        case CefXmlPieces::Node::kNone: break;
        case CefXmlPieces::Node::kText: return true;
        case CefXmlPieces::Node::kOther:
            mHeld = token;
            mHolding = true;
            return false;
        }
    }
}

QDomElement CefFixtureStream::Fail(QString const& reason)
{
    mError = reason;
    mDocument = QDomDocument();
    return QDomElement();
}

} // namespace lxe
