#pragma once

// Counts the work of Qt's readers in a CEF check through the check's seam
// (CefXmlLoader::Check), for the tests and for CefReadChild.

#include "KSFixtureLib/CefXmlLoader.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <iterator>
#include <utility>

namespace cef_test {

// The work of Qt's readers in a check, counted from the text they are given.
// A stream reader reads an unfinished comment, processing instruction or
// CDATA section again from its start whenever it is given more text; the DOM
// reader reads its text once. A step is the work between two progress reports.
class ReaderWork {
public:
    lxe::CefJudged Judged()
    {
        return [this](lxe::CefReader reader, QStringView text) {
            if (reader == lxe::CefReader::kDomReader) {
                mDomCharacters += text.size();
                Worked(text.size());
                return;
            }
            if (reader == lxe::CefReader::kNewStreamReader) {
                ++mReaders;
                mGiven = 0;
                mPending.clear();
                mEnd = {};
            }
            qint64 const again = mEnd.size() > 0 ? mGiven - mOpenStart : 0;
            mStreamCharacters += again + text.size();
            Worked(again + text.size());
            Follow(text);
        };
    }

    lxe::CefProgress Progress()
    {
        return [this](qint64, qint64) {
            ++mReports;
            mSinceReport = 0;
        };
    }

    // Characters the stream readers read, with what they read again.
    qint64 StreamCharacters() const { return mStreamCharacters; }
    qint64 DomCharacters() const { return mDomCharacters; }
    int Readers() const { return mReaders; }
    int Reports() const { return mReports; }
    // The most characters read between two progress reports.
    qint64 LongestStep() const { return mLongestStep; }

private:
    void Worked(qint64 characters)
    {
        mSinceReport += characters;
        mLongestStep = std::max(mLongestStep, mSinceReport);
    }

    // Follows the markup open at the end of the text given so far; a
    // delimiter the slice's end cuts is looked at again with the next slice.
    void Follow(QStringView slice)
    {
        QString joined;
        QStringView text = slice;
        if (!mPending.isEmpty()) {
            joined = mPending + slice.toString();
            text = joined;
        }
        qint64 const base = mGiven - mPending.size();
        mGiven += slice.size();
        mPending.clear();
        for (qint64 at = 0; at < text.size();) {
            if (mEnd.size() > 0) {
                qint64 const end = text.indexOf(mEnd, at);
                if (end < 0)
                    return Pend(text, std::max(at, text.size() - mEnd.size() + 1));
                at = end + mEnd.size();
                mEnd = {};
                continue;
            }
            qint64 const open = text.indexOf(QLatin1Char('<'), at);
            if (open < 0)
                return;
            QStringView const rest = text.mid(open);
            at = open + 1;
            for (auto const& [start, end] : kMarkup) {
                if (rest.startsWith(start)) {
                    mEnd = end;
                    mOpenStart = base + open;
                    at = open + start.size();
                    break;
                }
            }
            bool const cut = std::any_of(std::begin(kMarkup), std::end(kMarkup), [rest](auto const& markup) {
                return rest.size() < markup.first.size() && markup.first.startsWith(rest);
            });
            if (mEnd.size() == 0 && cut)
                return Pend(text, open);
        }
    }

    void Pend(QStringView text, qint64 from) { mPending = text.mid(from).toString(); }

    static inline std::pair<QLatin1String, QLatin1String> const kMarkup[] = {
        {QLatin1String("<!--"), QLatin1String("-->")},
        {QLatin1String("<?"), QLatin1String("?>")},
        {QLatin1String("<![CDATA["), QLatin1String("]]>")},
    };
    // Per reader: characters given, those still to be looked at, the open
    // markup's end and where it started.
    qint64 mGiven = 0;
    QString mPending;
    QLatin1String mEnd;
    qint64 mOpenStart = 0;
    qint64 mStreamCharacters = 0;
    qint64 mDomCharacters = 0;
    qint64 mSinceReport = 0;
    qint64 mLongestStep = 0;
    int mReaders = 0;
    int mReports = 0;
};

} // namespace cef_test
