#include "KSFixtureLib/CefImportText.h"

#include "KSFixtureLib/CefXmlPieces.h"

#include <QHash>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <utility>
#include <vector>

namespace lxe {

namespace {

// Where the construct at the '<' at index ends (one past it); -1 for a start tag.
int SkippedEnd(QString const& text, int index)
{
    struct Construct {
        QLatin1String open;
        QLatin1String close;
    };
    static Construct const constructs[] = {
        {QLatin1String("<!--"), QLatin1String("-->")},
        {QLatin1String("<![CDATA["), QLatin1String("]]>")},
        {QLatin1String("<?"), QLatin1String("?>")},
        {QLatin1String("</"), QLatin1String(">")},
    };
    for (Construct const& construct : constructs) {
        if (QStringView(text).mid(index).startsWith(construct.open)) {
            int const close = text.indexOf(construct.close, index + construct.open.size());
            return close < 0 ? text.size() : close + construct.close.size();
        }
    }
    return -1;
}

void Append(QString& out, QString const& text, int from, int count)
{
    out.append(text.constData() + from, count);
}

int SkipSpace(QString const& text, int index)
{
    while (index < text.size() && CefXmlPieces::IsXmlSpace(text[index]))
        ++index;
    return index;
}

// The attribute names of the start tag at index, in their order; index ends
// after the tag. The DOM reader accepted the text, so only its shape is read.
QStringList SourceAttributes(QString const& text, int& index)
{
    QStringList names;
    while (index < text.size() && !CefXmlPieces::IsXmlSpace(text[index]) && text[index] != QLatin1Char('>')
           && text[index] != QLatin1Char('/'))
        ++index;
    for (;;) {
        index = SkipSpace(text, index);
        if (index >= text.size() || text[index] == QLatin1Char('>') || text[index] == QLatin1Char('/'))
            return names;
        int const nameStart = index;
        while (index < text.size() && !CefXmlPieces::IsXmlSpace(text[index]) && text[index] != QLatin1Char('='))
            ++index;
        names.append(text.mid(nameStart, index - nameStart));
        index = SkipSpace(text, index);
        index = SkipSpace(text, index + 1);
        if (index >= text.size())
            return names;
        int const close = text.indexOf(text[index], index + 1);
        if (close < 0)
            return names;
        index = close + 1;
    }
}

// The attribute names of each element of the source in document order.
std::vector<QStringList> AttributeOrders(QString const& source)
{
    std::vector<QStringList> orders;
    for (int index = source.indexOf(QLatin1Char('<')); index >= 0; index = source.indexOf(QLatin1Char('<'), index)) {
        int const skipped = SkippedEnd(source, index);
        if (skipped >= 0)
            index = skipped;
        else
            orders.push_back(SourceAttributes(source, index));
    }
    return orders;
}

struct SavedAttribute {
    QString name;
    int from;
    int count;
    int rank;
};

// Rewrites the start tag at index (Qt writes each attribute as a blank, the
// name, '=' and the value in double quotes, which it escapes) with its
// attributes in the given order; returns the index after the tag.
int WriteStartTag(QString const& saved, int index, QStringList const& order, QString& out)
{
    int position = index + 1;
    while (position < saved.size() && saved[position] != QLatin1Char(' ') && saved[position] != QLatin1Char('>')
           && saved[position] != QLatin1Char('/'))
        ++position;
    Append(out, saved, index, position - index);
    // Ranked once each, through a hash: a tag's attributes cost linear time.
    QHash<QString, int> ranks;
    ranks.reserve(order.size());
    for (int at = order.size() - 1; at >= 0; --at)
        ranks.insert(order[at], at);
    std::vector<SavedAttribute> attributes;
    while (position < saved.size() && saved[position] == QLatin1Char(' ')) {
        int const equals = saved.indexOf(QLatin1Char('='), position);
        int const close = saved.indexOf(QLatin1Char('"'), equals + 2);
        if (equals < 0 || close < 0)
            break;
        QString name = saved.mid(position + 1, equals - position - 1);
        int const rank = ranks.value(name, order.size());
        attributes.push_back({std::move(name), position, close + 1 - position, rank});
        position = close + 1;
    }
    std::sort(attributes.begin(), attributes.end(), [](SavedAttribute const& a, SavedAttribute const& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
    });
    for (SavedAttribute const& attribute : attributes)
        Append(out, saved, attribute.from, attribute.count);
    return position;
}

} // namespace

std::string CefImportText(QDomElement const& fixture, QString const& source)
{
    QString saved;
    QTextStream stream(&saved);
    fixture.save(stream, 0, QDomNode::EncodingFromTextStream);
    stream.flush();

    std::vector<QStringList> const orders = AttributeOrders(source);
    QString out;
    out.reserve(saved.size());
    size_t element = 0;
    int copied = 0;
    for (int index = saved.indexOf(QLatin1Char('<')); index >= 0; index = saved.indexOf(QLatin1Char('<'), index)) {
        int const skipped = SkippedEnd(saved, index);
        if (skipped >= 0) {
            index = skipped;
            continue;
        }
        Append(out, saved, copied, index - copied);
        QStringList const none;
        index = WriteStartTag(saved, index, element < orders.size() ? orders[element] : none, out);
        copied = index;
        ++element;
    }
    Append(out, saved, copied, saved.size() - copied);
    return out.toUtf8().toStdString();
}

} // namespace lxe
