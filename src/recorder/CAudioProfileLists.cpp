/*
 * Turns two small XML files into the lists behind the audio choices and writes the user's choice
 * into the input options. LoadIndex fills the format and property lists, which the lookups then
 * read by index or by name. FindNumbers is static and parses the data file afresh on each call, so
 * it does not depend on LoadIndex. ApplyInputSelection joins the two: it looks up the chosen key
 * and stores as much as the result allows.
 */
#include "recorder/CAudioProfileLists.h"

#include "platform/BoundedRead.h"
#include "platform/Trace.h"
#include "recorder/RecorderOptionGroups.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace recorder {

namespace {

// The profile files are small; anything much bigger is not one of ours.
constexpr qint64 kMaxProfileBytes = 4 * 1024 * 1024;

// Lets unique_ptr free the tree through libxml2. Nodes point into it, so they may be used only
// while the Doc lives.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Null means the file did not open, was too big or gave no tree at all. Callers test the Doc
// before asking for its root.
Doc readProfile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxProfileBytes)
        return nullptr;
    const QByteArray bytes = platform::readAtMost(file, kMaxProfileBytes);
    // The size is checked again on the bytes actually read, because a file can grow after size()
    // was asked. It also keeps the cast to int below in range.
    if (bytes.size() > kMaxProfileBytes)
        return nullptr;
    // RECOVER keeps what can be parsed of a damaged file, so a tree may be incomplete and each
    // lookup must cope with missing nodes. NONET stops libxml2 from fetching anything over the
    // network.
    return Doc(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                             XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

bool named(const xmlNode* n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// An attribute that is absent gives nullopt, while one that is present but empty gives an empty
// string; LoadIndex and FindNumbers rely on the difference.
std::optional<QString> attribute(const xmlNode* n, const char* name)
{
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v)
        return std::nullopt;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(v));
    // xmlGetProp returns an allocated copy, which has to be released with xmlFree after the
    // conversion.
    xmlFree(v);
    return text;
}

// The last (or first) child element with the name and, when given, the
// attribute value.
const xmlNode* child(const xmlNode* parent, const char* name, const char* attr, const QString& value, bool last)
{
    const xmlNode* found = nullptr;
    // A null parent simply finds nothing, so callers can chain lookups without testing each step.
    for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
        if (!named(c, name))
            continue;
        if (attr && attribute(c, attr).value_or(QString()) != value)
            continue;
        found = c;
        if (!last)
            break;
    }
    return found;
}

// Leading decimal digits after blanks and a sign; 0 when there are none.
int leadingNumber(const std::optional<QString>& text)
{
    if (!text)
        return 0;
    const QString t = text->trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    qint64 v = 0;
    // QChar::isDigit also accepts digits of other scripts, for which subtracting '0' would be
    // wrong, hence the ASCII test. The bound on v stops long input before it overflows: ten nines
    // leave the loop as 9999999999 and are cut to 2147483647. " -12 kHz" gives -12.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128 && v < 0x7FFFFFFF)
        v = v * 10 + (t[i++].unicode() - '0');
    v = std::min<qint64>(v, 0x7FFFFFFF);
    return int(negative ? -v : v);
}

} // namespace

QString CAudioProfileLists::IndexFile(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Profiles/Index_sc.xml");
}

QString CAudioProfileLists::DataFile(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Profiles/Data_sc.xml");
}

bool CAudioProfileLists::LoadIndex(const QString& indexFile)
{
    // Cleared before anything can fail, so a failed reload does not leave the old lists behind.
    formats_.clear();
    properties_.clear();
    Doc doc = readProfile(indexFile);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || !named(root, "Input"))
        return false;
    const xmlNode* audio = child(root, "Audio", "Id", QStringLiteral("0"), true);
    const xmlNode* format = child(audio, "Control", "Name", QStringLiteral("Format"), true);
    for (const xmlNode* p = format ? format->children : nullptr; p; p = p->next)
        if (named(p, "Position") && attribute(p, "ProfID"))
            formats_ << QStringLiteral("PCM");
    const xmlNode* property = child(audio, "Control", "Name", QStringLiteral("Property"), true);
    for (const xmlNode* s = property ? property->children : nullptr; s; s = s->next) {
        if (!named(s, "SubProperty"))
            continue;
        QStringList keys;
        // A Position without a LangID still takes a slot, as an empty key, so the keys after it
        // keep their index.
        for (const xmlNode* p = s->children; p; p = p->next)
            if (named(p, "Position") && attribute(p, "ProfID"))
                keys << attribute(p, "LangID").value_or(QString());
        properties_.append({attribute(s, "Name").value_or(QString()), keys});
    }
    return true;
}

QString CAudioProfileLists::FormatTextAt(int index) const
{
    return index >= 0 && index < formats_.size() ? formats_.at(index) : QString();
}

QStringList CAudioProfileLists::PropertyKeys(const QString& formatText) const
{
    // Searched from the back so that the last entry of a repeated name wins.
    for (auto it = properties_.crbegin(); it != properties_.crend(); ++it)
        if (it->first == formatText)
            return it->second;
    return {};
}

std::optional<AudioNumbers> CAudioProfileLists::FindNumbers(const QString& dataFile, const QString& formatText,
                                                            const QString& key, bool* fileRead)
{
    Doc doc = readProfile(dataFile);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    const bool usable = root && named(root, "DATA");
    // Set before the first return, so the caller can tell an unusable file from a key that is
    // merely missing.
    if (fileRead)
        *fileRead = usable;
    if (!usable)
        return std::nullopt;
    const xmlNode* audio = child(root, "Audio", "Id", QStringLiteral("0"), true);
    const xmlNode* control = child(audio, "Control", "Name", formatText, false);
    for (const xmlNode* p = control ? control->children : nullptr; p; p = p->next) {
        if (!named(p, "Position"))
            continue;
        // The first matching Position wins. One without a LangID is passed over, even for an empty
        // key. Channel="2" BitsPerSample="16" SamplesPerSeconds="44100" gives {2, 16, 44100}, and
        // an absent attribute counts as 0.
        const auto langId = attribute(p, "LangID");
        if (!langId || *langId != key)
            continue;
        return AudioNumbers{leadingNumber(attribute(p, "Channel")), leadingNumber(attribute(p, "BitsPerSample")),
                            leadingNumber(attribute(p, "SamplesPerSeconds"))};
    }
    return std::nullopt;
}

void ApplyInputSelection(const OptionsHolderRef& input, const QString& dataFile, const InputSelection& s)
{
    // Each lock is a temporary that ends with its statement, so none is held while the data file
    // is read.
    COptionsGroupLock<CInputOptions>(input)->SetVideoFrameRateSel(s.frameRateIndex);
    // With three keys, index 3 or -1 has no key. The lookup still runs to learn whether the file
    // is readable; the indexes are then stored and the old numbers stay.
    const bool hasKey = s.propertyIndex >= 0 && s.propertyIndex < s.propertyKeys.size();
    bool fileRead = false;
    const auto numbers = CAudioProfileLists::FindNumbers(dataFile, s.formatText,
                                                         hasKey ? s.propertyKeys.at(s.propertyIndex) : QString(), &fileRead);
    if (!fileRead)
        return;
    COptionsGroupLock<CInputOptions>(input)->SetAudioFormatSel(s.formatIndex);
    COptionsGroupLock<CInputOptions>(input)->SetAudioPropertySel(s.propertyIndex);
    if (!hasKey || !numbers)
        return;
    COptionsGroupLock<CInputOptions>(input)->SetAudioChannel(numbers->channels);
    COptionsGroupLock<CInputOptions>(input)->SetAudioBitPerSample(numbers->bitsPerSample);
    COptionsGroupLock<CInputOptions>(input)->SetAudioSamplePerSecond(numbers->samplesPerSecond);
}

} // namespace recorder
