#pragma once

// lxe::CefFixtureStream hands out the Fixture elements of a CEF file one at a
// time, each as the document element of its own small DOM tree, so memory
// stays near one fixture's tree whatever the file's size. The scanner only
// finds where each Fixture element starts and ends; Qt's DOM reader then
// reads that text alone, so the tree is the one the whole-document DOM held.
// Qt saves an element with a line break after it unless a text node follows,
// so a fixture followed by text in the file gets an empty text node after it
// here too. Run CefXmlLoader::Check over the device first: the stream trusts
// what it has checked (depth, entities, well-formedness).

#include "KSFixtureLib/CefXmlLoader.h"
#include "KSFixtureLib/CefXmlScanner.h"

#include <QDomDocument>
#include <QString>

class QIODevice;

namespace lxe {

class CefFixtureStream {
public:
    // The device must be open for reading, at the document's start.
    explicit CefFixtureStream(QIODevice& device, CefProgress progress = {});

    // The next Fixture child of the root, in document order, alive until the
    // next call; null at the end or on an error.
    QDomElement Next();
    // The text of the element Next returned, as the file has it.
    QString const& Source() const { return mSource; }
    bool HasError() const { return !mError.isEmpty(); }
    QString const& ErrorText() const { return mError; }

private:
    bool FindRoot();
    CefXmlScanner::Token ReadToken();
    QDomElement ReadFixture(CefXmlScanner::Token const& startTag);
    bool NextSiblingIsText();
    QDomElement Fail(QString const& reason);

    QIODevice& mDevice;
    CefProgress mProgress;
    CefXmlScanner mScanner;
    QDomDocument mDocument;
    QString mSource;
    QString mError;
    bool mInRoot = false;
    bool mDone = false;
    // A token read ahead, still to be handled.
    CefXmlScanner::Token mHeld;
    bool mHolding = false;
};

} // namespace lxe
