#pragma once

// The one way CEF fixture files and filter files are checked before anything
// is built from them. Files come from other libraries and users' disks, so the
// check streams the whole document once and refuses, with a reason naming the
// line: a file larger than the cap, elements nested deeper than any CEF file
// needs (a DOM built or saved from them recurses once per level), a document
// type that declares entities (one entity repeated many times grows without
// bound), a Fixture element larger than the old whole-file cap, a fixture or
// any other piece the DOM reader may build whole that holds more nodes and
// attributes than a fixture may, a tag of more attributes than a fixture's
// tags need or a document type declaring more, bad encoding and everything
// else that is not well-formed. Fixture files are then read
// fixture by fixture (CefFixtureStream); small filter files still become one
// DOM tree through Load.

#include <QDomDocument>
#include <QString>
#include <QStringView>

#include <functional>

class QIODevice;
class QTextCodec;

namespace lxe {

// Bytes read so far and in all; called now and then while a file is read.
using CefProgress = std::function<void(qint64 done, qint64 total)>;

// Qt's readers at work in a check: each slice of text a stream reader is
// given, the first of each reader as such, and each text the DOM reader
// judges whole. For measuring the check's work.
enum class CefReader { kNewStreamReader, kStreamReader, kDomReader };
using CefJudged = std::function<void(CefReader reader, QStringView text)>;

class CefXmlLoader {
public:
    static constexpr qint64 kMaxFileBytes = qint64(1) << 30;
    // One fixture's tree costs tens of times its text.
    static constexpr qint64 kMaxFixtureCharacters = 32 * 1024 * 1024;
    static constexpr qint64 kMaxDomBytes = 32 * 1024 * 1024;
    // Fixture files use six levels.
    static constexpr int kMaxDepth = 32;

    // Real fixtures hold a few thousand elements with their attributes. Every
    // node of any kind and every attribute costs the DOM 150 to 450 bytes: a
    // fixture, and any other piece the DOM reader may build whole, stays
    // below some 120 MB.
    static constexpr int kMaxFixtureNodes = 256 * 1024;
    // Qt's stream reader compares every attribute of a tag with each one
    // before it, and every attribute a document type declares with each one
    // declared before it: its time grows with the square of their number.
    // It also adds each declared default value to every tag it names. Real
    // fixture tags carry a handful, and CEF files declare none.
    static constexpr int kMaxTagAttributes = 256;
    static constexpr int kMaxDeclaredAttributes = 2048;
    static constexpr int kMaxDeclaredDefaults = 1024;

    // Qt's DOM reader takes the encoding only from a declaration that ends
    // within the first kilobyte.
    static constexpr int kPrologBytes = 1024;

    // The known encoding that the XML declaration at the start names,
    // else the one the first bytes show (a byte order mark, a '<' in UTF-16 or
    // UTF-32), else UTF-8: what Qt's DOM reader uses. Only peeks at the device.
    static QTextCodec* DocumentCodec(QIODevice& device);

    // Reads the device to its end; false with the reason when it is refused.
    // The progress is told after every chunk read and between the slices of
    // a long piece, so no step between two reports is long; it may throw to
    // end the check. Judged hears what Qt's readers are given.
    static bool Check(QIODevice& device, QString* error = nullptr, CefProgress const& progress = {},
                      CefJudged const& judged = {});

    // The device must be open for reading. On failure the document is left
    // empty and error receives the reason.
    static bool Load(QIODevice& device, QDomDocument& document, QString* error = nullptr);
    static bool Load(QByteArray const& bytes, QDomDocument& document, QString* error = nullptr);
};

} // namespace lxe
