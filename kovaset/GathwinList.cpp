#include "kovaset/GathwinList.h"

#include <QByteArray>
#include <QSet>
#include <cstring>
#include <pugixml.hpp>
#include <string>

namespace {
// The text of a node and all its descendants, as it stands.
void appendText(const pugi::xml_node &node, std::string &out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
        else if (c.type() == pugi::node_element)
            appendText(c, out);
    }
}

QString nodeText(const pugi::xpath_node &n)
{
    std::string s;
    appendText(n.node(), s);
    return QString::fromStdString(s);
}
} // namespace

namespace {
// The name offsets (just after "<") of the elements still open where a parse stopped: the
// first `end` bytes of `xml` are what the parser read (well-formed so far), so a plain scan
// of tags finds them. A start tag cut off before its ">" counts as open, an end tag cut off
// before its ">" closes nothing.
QSet<ptrdiff_t> OpenElementsAt(const char *xml, size_t end)
{
    QVector<ptrdiff_t> open;
    const auto find = [&](size_t from, const char *what) -> size_t {
        const size_t n = std::strlen(what);
        for (size_t i = from; i + n <= end; ++i)
            if (std::memcmp(xml + i, what, n) == 0) return i;
        return end;
    };
    const auto startsWith = [&](size_t at, const char *what) {
        const size_t n = std::strlen(what);
        return at + n <= end && std::memcmp(xml + at, what, n) == 0;
    };
    size_t i = 0;
    while (i < end) {
        if (xml[i] != '<') {
            ++i;
            continue;
        }
        if (startsWith(i, "<!--")) {
            i = find(i + 4, "-->") + 3;
        } else if (startsWith(i, "<![CDATA[")) {
            i = find(i + 9, "]]>") + 3;
        } else if (startsWith(i, "<?")) {
            i = find(i + 2, "?>") + 2;
        } else if (startsWith(i, "<!")) {
            int depth = 0; // a DOCTYPE's internal subset
            size_t j = i + 2;
            for (; j < end; ++j) {
                if (xml[j] == '[') ++depth;
                if (xml[j] == ']') --depth;
                if (xml[j] == '>' && depth <= 0) break;
            }
            i = j + 1;
        } else if (startsWith(i, "</")) {
            const size_t close = find(i + 2, ">");
            if (close >= end) break; // cut inside the end tag: the element is still open
            if (!open.isEmpty()) open.removeLast();
            i = close + 1;
        } else {
            char quote = 0;
            size_t j = i + 1;
            for (; j < end; ++j) {
                if (quote) {
                    if (xml[j] == quote) quote = 0;
                } else if (xml[j] == '"' || xml[j] == '\'') {
                    quote = xml[j];
                } else if (xml[j] == '>') {
                    break;
                }
            }
            if (j >= end || xml[j - 1] != '/') open.append(ptrdiff_t(i + 1));
            i = j + 1;
        }
    }
    return QSet<ptrdiff_t>(open.begin(), open.end());
}

// One parse of a reply: whole, or the messages whose both elements had ended before the
// parser stopped.
GathwinList ParseList(const QByteArray &utf8)
{
    GathwinList list;
    pugi::xml_document doc;
    // Texts are kept untrimmed, also when they are only blanks.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        utf8.constData(), size_t(utf8.size()), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    list.wellFormed = bool(parsed);
    if (!list.wellFormed) list.error = QString::fromUtf8(parsed.description());
    QSet<ptrdiff_t> open;
    // The parser names the byte it stopped at: the name of an end tag that does not match, or
    // the last byte of a document that ended with elements open (that byte was read).
    if (!list.wellFormed)
        open = OpenElementsAt(utf8.constData(), qBound(size_t(0), size_t(parsed.offset < 0 ? 0 : parsed.offset) + 1,
                                                       size_t(utf8.size())));
    const auto complete = [&](const pugi::xpath_node &n) {
        return list.wellFormed || !open.contains(n.node().offset_debug());
    };
    const pugi::xpath_node_set bodies = doc.select_nodes("//msgbody");
    const pugi::xpath_node_set numbers = doc.select_nodes("//gsmno");
    list.messages.reserve(int(bodies.size()));
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (list.wellFormed) {
            list.messages.append(
                GathwinMessage{i < numbers.size() ? nodeText(numbers[i]) : QString(), nodeText(bodies[i])});
            continue;
        }
        // A message of a broken reply is kept only with both its elements whole.
        if (i >= numbers.size() || !complete(bodies[i]) || !complete(numbers[i])) break;
        list.messages.append(GathwinMessage{nodeText(numbers[i]), nodeText(bodies[i])});
    }
    return list;
}
} // namespace

GathwinList ParseGathwinList(const QString &reply)
{
    GathwinList list = ParseList(reply.toUtf8());
    if (list.wellFormed || !reply.contains(QChar(0))) return list;
    // A NUL character ends the parser's reading; without it the rest of the list may read.
    QString withoutNul = reply;
    withoutNul.remove(QChar(0));
    GathwinList again = ParseList(withoutNul.toUtf8());
    if (again.wellFormed || again.messages.size() > list.messages.size()) {
        list.messages = std::move(again.messages);
        list.nulDropped = true;
    }
    return list;
}
