/*
 * Turns XML text into a tree of elements in one forward pass, without recursion. Each round of the
 * loop takes the text before the next tag, gives it to the innermost open element, then closes
 * that element or creates a new one. A stack of open elements supplies the parent, and the
 * finished tree replaces the parser's root only when the whole input was accepted.
 */
#include "core/CXMLParser.h"

#include <vector>

namespace kerbo {

namespace {

constexpr QStringView kBlanks = u" \r\n\t";

bool xmlIsBlank(QChar c)
{
    return kBlanks.contains(c);
}

QStringView trimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && xmlIsBlank(text[start]))
        ++start;
    while (end > start && xmlIsBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Decodes in a single pass, so decoded output is never decoded again: "&amp;lt;" becomes "&lt;"
// and not "<". Other entities, such as "&quot;", stay as written.
QString decodeEntities(QStringView text)
{
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            const QStringView rest = text.mid(i);
            if (rest.startsWith(u"&amp;")) {
                decoded += u'&';
                // Skips one character less than the entity's length, because the loop adds the
                // last step.
                i += 4;
                continue;
            }
            if (rest.startsWith(u"&lt;")) {
                decoded += u'<';
                i += 3;
                continue;
            }
            if (rest.startsWith(u"&gt;")) {
                decoded += u'>';
                i += 3;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// Reads name="value" pairs from the tag after the element name; false when
// a value lacks a quote.
bool readAttributes(QStringView tag, qsizetype pos, XmlElement* element)
{
    for (;;) {
        // The name is whatever lies between the previous value and the next equals sign. Searching
        // resumes behind the closing quote, so an equals sign inside a value does no harm. Only
        // double quotes delimit values, and entities in them are passed on undecoded.
        const qsizetype equals = tag.indexOf(u'=', pos);
        if (equals < 0)
            return true;
        const QStringView name = trimBlanks(tag.mid(pos, equals - pos));
        const qsizetype open = tag.indexOf(u'"', equals + 1);
        if (open < 0)
            return false;
        const qsizetype close = tag.indexOf(u'"', open + 1);
        if (close < 0)
            return false;
        element->AppendAttribute(std::make_unique<XmlAttribute>(
            name.toString(), tag.mid(open + 1, close - open - 1).toString()));
        pos = close + 1;
    }
}

} // namespace

CXMLParser::~CXMLParser() = default;

// Returning false makes Parse keep the entity-decoded text.
bool CXMLParser::ConvertText(const QString&, QString*)
{
    return false;
}

bool CXMLParser::Parse(const QString& input)
{
    QStringView text(input);
    // Anything from the first NUL character on is ignored.
    if (const qsizetype nul = text.indexOf(u'\0'); nul >= 0)
        text = text.left(nul);

    std::unique_ptr<XmlElement> root;
    // Further top-level elements have no place in the tree; they are kept
    // until the end of the parse and then dropped.
    std::vector<std::unique_ptr<XmlElement>> strays;
    // These pointers do not own anything: an element belongs to its parent, to root or to strays.
    // That is why strays must live until the loop ends, as the stack may still point into them.
    std::vector<XmlElement*> open; // the stack of open elements
    qsizetype pos = 0;

    for (;;) {
        XmlElement* current = open.empty() ? nullptr : open.back();
        const qsizetype lt = text.indexOf(u'<', pos);
        // The input ends here: text after the last tag is ignored, and elements still open are
        // accepted as they are.
        if (lt < 0)
            break;

        const QStringView segment = trimBlanks(text.mid(pos, lt - pos));
        if (!segment.isEmpty()) {
            // Text other than blanks is an error outside an element, for example before the first
            // tag.
            if (!current)
                return false;
            QString decoded = decodeEntities(segment);
            QString converted;
            current->SetText(ConvertText(decoded, &converted) ? std::move(converted) : std::move(decoded));
        }

        const qsizetype gt = text.indexOf(u'>', lt + 1);
        if (gt < 0)
            return false;
        QString tag = text.mid(lt + 1, gt - lt - 1).toString();
        pos = gt + 1;
        if (tag.isEmpty())
            return false;

        // The flag is only passed to the element and does not affect nesting. A leading XML
        // declaration without a trailing slash stays open, so it becomes the root and the elements
        // after it become its children.
        bool processingInstruction = false;
        if (tag.startsWith(u'?')) {
            processingInstruction = true;
            TrimChars(tag, u"?");
        }
        if (tag.startsWith(u'/')) {
            if (open.empty())
                return false;
            open.pop_back(); // whatever name the closing tag carries
            continue;
        }
        bool staysOpen = true;
        // The slash goes first, then the blank it may leave behind; without an equals sign the
        // whole remaining tag becomes the element name.
        if (tag.endsWith(u'/')) {
            tag.chop(1);
            TrimChars(tag, kBlanks);
            staysOpen = false;
        }

        std::unique_ptr<XmlElement> element;
        if (tag.contains(u'=')) {
            qsizetype blank = 0;
            while (blank < tag.size() && !xmlIsBlank(tag[blank]))
                ++blank;
            element = std::make_unique<XmlElement>(tag.left(blank), processingInstruction);
            if (!readAttributes(tag, blank, element.get()))
                return false;
        } else {
            element = std::make_unique<XmlElement>(tag, processingInstruction);
        }

        // Only elements that stay open count towards the depth, so a self-closing one is still
        // accepted inside the deepest level.
        if (staysOpen && open.size() >= size_t(kMaxDepth))
            return false;
        // Taken before the move, which leaves the unique_ptr empty.
        XmlElement* made = element.get();
        if (current)
            current->AppendChild(std::move(element));
        else if (!root)
            root = std::move(element);
        else
            strays.push_back(std::move(element));
        if (staysOpen)
            open.push_back(made);
    }

    if (!root)
        return false;
    // Reached only on success; every earlier return leaves the previous tree in place.
    root_ = std::move(root);
    return true;
}

} // namespace kerbo
