/*
 * Turns the XML files of a profile library into the option lists of a produce setup. LoadIndex
 * picks an index by screen DPI, remembers the folder and rebuilds the categories, and the getters
 * answer from those. LoadProfile reads a parameter file under the remembered folder, so an index
 * load has to come before it. Both loads take one route: readXml parses, envelopeResult walks down
 * to the result element, and searches by element name find the rest. Elements missing below the
 * root give empty texts or lists and no failure.
 */
#include "document/CProfileManager.h"

#include "core/CDpiHelper.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <utility>

namespace {

// No profile comes near these; a bigger file or list is not one.
constexpr qint64 kMaxProfileBytes = 1 << 20;
constexpr int kMaxListEntries = 4096;

// The type test comes first because a parsed tree also holds text nodes, such as the line breaks
// between elements. libxml2 keeps a bound namespace prefix apart from the name, so a:Body matches
// Body; letter case has to agree.
bool isNamed(const xmlNode* n, const char* name)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool hasAttribute(xmlNode* node, const char* name)
{
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

QString attribute(xmlNode* node, const char* name)
{
    // xmlGetProp hands over a copy that the caller owns, so it goes back through xmlFree once the
    // text is converted.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return QString();
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The first element of that name among node and its following siblings.
xmlNode* firstNamed(xmlNode* node, const char* name)
{
    for (xmlNode* n = node; n; n = n->next)
        if (isNamed(n, name))
            return n;
    return nullptr;
}

// The envelope both kinds of file share, down to its result element.
xmlNode* envelopeResult(xmlNode* root)
{
    xmlNode* n = firstNamed(root, "Envelope");
    for (const char* level : {"Body", "SendRequestResponse", "SendRequestResult"})
        n = n ? firstNamed(n->children, level) : nullptr;
    return n;
}

// The leading decimal digits of a text; nothing when it starts otherwise.
bool leadingNumber(const QString& text, int* value)
{
    qint64 v = 0;
    int digits = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        // The cap holds the running value within int however many digits follow, and the next
        // multiplication by 10 still fits the 64-bit sum.
        v = std::min<qint64>(v * 10 + (c.unicode() - u'0'), 1 << 30);
        ++digits;
    }
    *value = int(v);
    return digits > 0;
}

// One option from the elements of its name among first and its following
// siblings; later ones overwrite earlier ones attribute by attribute.  An
// option without a usable default keeps its previous one, and every
// default ends inside the list.
void readProfileOption(xmlNode* first, const char* name, ProduceParameterList& option)
{
    QString text;
    for (xmlNode* n = first; n; n = n->next) {
        if (!isNamed(n, name))
            continue;
        int number = 0;
        // DefID counts from 1 and the index from 0, so "3" gives 2. With the values "a,b" that is
        // past the end and the check below sets 0, as it does for the -1 that "0" gives.
        if (hasAttribute(n, "DefID") && leadingNumber(attribute(n, "DefID"), &number))
            option.defaultIndex = number - 1;
        if (hasAttribute(n, "Value"))
            text = attribute(n, "Value");
    }
    // Splitting an empty text still yields one empty entry, so the list is never empty and index 0
    // is valid even when no element matched.
    QStringList values = text.split(QLatin1Char(','));
    if (values.size() > kMaxListEntries)
        values = values.mid(0, kMaxListEntries);
    option.values = std::move(values);
    if (option.defaultIndex < 0 || option.defaultIndex >= option.values.size())
        option.defaultIndex = 0;
    option.currentIndex = option.defaultIndex;
}

// Owns the parsed tree. Nodes point into it, so it has to outlive each xmlNode pointer taken from
// it.
struct XmlDocument {
    xmlDocPtr doc = nullptr;
    ~XmlDocument()
    {
        if (doc)
            xmlFreeDoc(doc);
    }
};

// Reads a library file: bounded, no network, damaged parts recovered.
bool readXml(const QString& path, XmlDocument* xml, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The limit also keeps the int cast of the size in the parse call within range.
    if (file.size() > kMaxProfileBytes) {
        if (error)
            *error = QStringLiteral("the file is too big");
        return false;
    }
    const QByteArray bytes = file.readAll();
    xml->doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                             XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
    // Recovery can hand back a tree without a root element, so both are checked; the caller's
    // XmlDocument still frees such a tree.
    if (!xml->doc || !xmlDocGetRootElement(xml->doc)) {
        if (error)
            *error = QStringLiteral("the file is no XML document");
        return false;
    }
    return true;
}

// A parameter file named by the index must lie inside the profiles folder.
bool insideFolder(const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('/')))
        return false;
    // Whole path parts are compared, split at both kinds of slash: "a/../b" is refused while
    // "a..b/c.xml" passes.
    for (const QString& part : relative.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

} // namespace

// Rounds down to a class: 143 gives 125 and 144 gives 150; anything under 120, 96 included, gives
// 100.
int CProfileManager::ScaleClass(int dpi)
{
    if (dpi >= 192)
        return 200;
    if (dpi >= 144)
        return 150;
    if (dpi >= 120)
        return 125;
    return 100;
}

bool CProfileManager::LoadIndex()
{
    return LoadIndex(platform::programFolder() + QStringLiteral("/Profiles"), CDpiHelper::GetDpiBucket());
}

bool CProfileManager::LoadIndex(const QString& profilesFolder, int dpi)
{
    // Set before the read, so even when this returns false the new folder is kept and the old
    // categories are gone.
    folder_ = profilesFolder;
    categories_.clear();
    XmlDocument xml;
    if (!readXml(QStringLiteral("%1/%2/index.xml").arg(profilesFolder).arg(ScaleClass(dpi)), &xml, nullptr))
        return false;
    xmlNode* result = envelopeResult(xmlDocGetRootElement(xml.doc));
    xmlNode* library = result ? firstNamed(result->children, "ProfileLib") : nullptr;
    for (xmlNode* c = library ? library->children : nullptr; c; c = c->next) {
        // LangID is the key the getters search by, so a category without one is left out.
        if (!isNamed(c, "Category") || !hasAttribute(c, "LangID"))
            continue;
        Category category;
        category.langId = attribute(c, "LangID");
        category.icon = attribute(c, "Icon");
        category.hasDefId = hasAttribute(c, "DefID");
        category.defId = attribute(c, "DefID");
        // A profile without one of its names keeps the lists parallel with
        // an empty text.
        for (xmlNode* p = c->children; p; p = p->next)
            if (isNamed(p, "ProfileID"))
                category.profiles.push_back(
                    {attribute(p, "LangID"), attribute(p, "ProfID"), attribute(p, "Icon"), attribute(p, "Appearance")});
        categories_.push_back(std::move(category));
    }
    return true;
}

void CProfileManager::GetCategories(QStringList* ids, QStringList* icons) const
{
    ids->clear();
    icons->clear();
    for (const Category& c : categories_) {
        ids->append(c.langId);
        icons->append(c.icon);
    }
}

bool CProfileManager::GetCategoryProfiles(const QString& categoryId, std::vector<ProfileEntry>* profiles) const
{
    profiles->clear();
    for (const Category& c : categories_)
        if (c.langId == categoryId) {
            *profiles = c.profiles;
            break;
        }
    return true;
}

QString CProfileManager::GetCategoryDefID(const QString& categoryId) const
{
    // Looks past a matching category without DefID, where GetCategoryProfiles stops at the first
    // match.
    for (const Category& c : categories_)
        if (c.langId == categoryId && c.hasDefId)
            return c.defId;
    return QString();
}

void CProfileManager::ResetParameterList(ProduceParameterList& list)
{
    // One empty text instead of no entry, so that index 0 stays valid.
    list.values.clear();
    list.currentIndex = list.defaultIndex = 0;
    list.values.append(QString());
}

void CProfileManager::ResetFormatLists(ProduceFormatLists& lists)
{
    for (ProduceParameterList* l : {&lists.audioBitrate, &lists.audioChannels, &lists.audioCodec, &lists.audioSampleRate,
                                    &lists.videoBitrate, &lists.videoCodec, &lists.videoFrameRate, &lists.size})
        ResetParameterList(*l);
}

bool CProfileManager::LoadProfile(const QString& profileId, const QString& relativeFile, ProduceFormatLists& lists,
                                  QString* error) const
{
    lists.fileExt.clear();
    lists.description.clear();
    if (!insideFolder(relativeFile)) {
        if (error)
            *error = QStringLiteral("the parameter file lies outside the library");
        return false;
    }
    XmlDocument xml;
    if (!readXml(folder_ + QLatin1Char('/') + relativeFile, &xml, error))
        return false;
    xmlNode* result = envelopeResult(xmlDocGetRootElement(xml.doc));
    // The profile id is itself an element name in the parameter file, and libxml2 holds names as
    // UTF-8, hence the conversion. An empty id, or one not found, leaves the pointers below null;
    // the call still returns true, with one empty entry in each list.
    const QByteArray id = profileId.toUtf8();
    xmlNode* profile = result && !id.isEmpty() ? firstNamed(result->children, id.constData()) : nullptr;
    xmlNode* parameter = profile ? firstNamed(profile->children, "Parameter") : nullptr;
    if (parameter)
        lists.fileExt = attribute(parameter, "FileExt");
    xmlNode* options = parameter ? parameter->children : nullptr;
    xmlNode* video = firstNamed(options, "Videoparam");
    xmlNode* videoFirst = video ? video->children : nullptr;
    // A null first sibling is allowed: the loop finds nothing and the list ends as one empty
    // entry.
    readProfileOption(videoFirst, "VideoCodec", lists.videoCodec);
    readProfileOption(videoFirst, "VideoBitrate", lists.videoBitrate);
    readProfileOption(videoFirst, "VideoFramRate", lists.videoFrameRate);
    readProfileOption(videoFirst, "Size", lists.size);
    xmlNode* audio = firstNamed(options, "AudioParam");
    if (audio && audio->children) {
        readProfileOption(audio->children, "AudioCodec", lists.audioCodec);
        readProfileOption(audio->children, "AudioChannels", lists.audioChannels);
        readProfileOption(audio->children, "AudioBitrate", lists.audioBitrate);
        readProfileOption(audio->children, "AudioSampleRate", lists.audioSampleRate);
    } else {
        for (ProduceParameterList* l : {&lists.audioCodec, &lists.audioChannels, &lists.audioBitrate, &lists.audioSampleRate})
            ResetParameterList(*l);
    }
    return true;
}
