#include "document/CProfileManager.h"

#include <QFile>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <utility>

namespace {

// No profile comes near these; a bigger file or list is not one.
constexpr qint64 kMaxProfileBytes = 1 << 20;
constexpr int kMaxListEntries = 4096;

QString attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return QString();
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// The first element of that name at or below node, depth first.
xmlNode* findElement(xmlNode* node, const char* name)
{
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0)
            return n;
        if (xmlNode* inside = findElement(n->children, name))
            return inside;
    }
    return nullptr;
}

bool fillList(xmlNode* scope, const char* name, ProduceParameterList& list)
{
    xmlNode* element = scope ? findElement(scope, name) : nullptr;
    if (!element)
        return false;
    QStringList values = attribute(element, "Value").split(QLatin1Char(','));
    if (values.size() > kMaxListEntries)
        values = values.mid(0, kMaxListEntries);
    bool ok = false;
    int index = attribute(element, "DefID").trimmed().toInt(&ok) - 1;
    // An index outside the list (or none) takes the first entry.
    if (!ok || index < 0 || index >= values.size())
        index = 0;
    list.values = std::move(values);
    list.defaultIndex = list.currentIndex = index;
    return true;
}

struct XmlDocument {
    xmlDocPtr doc = nullptr;
    ~XmlDocument()
    {
        if (doc)
            xmlFreeDoc(doc);
    }
};

} // namespace

void CProfileManager::ResetParameterList(ProduceParameterList& list)
{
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

bool CProfileManager::LoadProfile(const QString& path, ProduceFormatLists& lists, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.size() > kMaxProfileBytes) {
        if (error)
            *error = QStringLiteral("the profile is too big");
        return false;
    }
    const QByteArray bytes = file.readAll();
    XmlDocument xml;
    // No network and no entity expansion: the file is outside input.
    xml.doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlNode* root = xml.doc ? xmlDocGetRootElement(xml.doc) : nullptr;
    if (!root) {
        if (error)
            *error = QStringLiteral("the profile is no XML document");
        return false;
    }
    ProduceFormatLists read = lists;
    fillList(root, "VideoCodec", read.videoCodec);
    fillList(root, "VideoBitrate", read.videoBitrate);
    fillList(root, "VideoFramRate", read.videoFrameRate);
    fillList(root, "Size", read.size);
    xmlNode* audio = findElement(root, "AudioParam");
    bool usable = false;
    if (audio) {
        usable |= fillList(audio->children, "AudioCodec", read.audioCodec);
        usable |= fillList(audio->children, "AudioChannels", read.audioChannels);
        usable |= fillList(audio->children, "AudioBitrate", read.audioBitrate);
        usable |= fillList(audio->children, "AudioSampleRate", read.audioSampleRate);
    }
    if (!usable)
        for (ProduceParameterList* l : {&read.audioBitrate, &read.audioChannels, &read.audioCodec, &read.audioSampleRate})
            ResetParameterList(*l);
    lists = std::move(read);
    return true;
}
