// Prints the manual's HTML text into a PDF file: make_manual <html> <pdf>.

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    // Made before anything else, since text layout and the PDF writer need a QGuiApplication for
    // their fonts.
    QGuiApplication application(argc, argv);
    // Exit codes: 2 for wrong usage, 1 for an unreadable input or an empty output, 0 otherwise.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_manual <html> <pdf>\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    // The bytes are decoded as UTF-8 before the HTML is parsed.
    document.setHtml(QString::fromUtf8(source.readAll()));
    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setTitle(QStringLiteral("Velmora User Manual"));
    writer.setCreator(QStringLiteral("Velmora"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    document.print(&writer);
    // Success is judged by the output path holding at least one byte once the writer has finished.
    return QFile(QString::fromLocal8Bit(argv[2])).size() > 0 ? 0 : 1;
}
