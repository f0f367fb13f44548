#include "composition/FilterRenderSettings.h"

#include "core/FilterKinds.h"
#include "core/XmlElement.h"
#include "model/properties/CFilterProperty.h"
#include "pimage/AdjustmentLayerKinds.h"
#include "pimage/CEITCCXMLParser.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <iterator>
#include <set>
#include <string>

// Every form a filter's settings take outside the program, for every kind:
// what a project file holds, what a project file without the keys gives,
// the render layer's settings XML, what its parameter documents fill and
// what a project's values become for the render.  They are compared with
// the forms written by an earlier build (VELMORA_WRITE_REFERENCES=1 writes
// the file again), so a change to a kind's keys, defaults or types shows
// as a difference here before it reaches anyone's files.

namespace {

const QString kFormsFile = QStringLiteral(VELMORA_COMPOSITION_REFERENCES "/filter-settings-forms.txt");

QString escaped(const QString& s)
{
    QString out = s;
    out.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return out;
}

QString xmlText(const XmlElement& e)
{
    QString out = u'<' + e.name();
    for (const auto& a : e.attributes())
        out += u' ' + a->name + QStringLiteral("=\"") + escaped(a->value) + u'"';
    out += u'>';
    if (e.text())
        out += escaped(*e.text());
    for (const auto& c : e.children())
        out += xmlText(*c);
    return out + QStringLiteral("</") + e.name() + u'>';
}

QString settingsText(const pimage::CAdjustmentLayerSettings* s)
{
    if (!s)
        return QStringLiteral("(none)");
    XmlElement root(QStringLiteral("root"));
    if (!s->WriteXml(&root) || root.children().empty())
        return QStringLiteral("(not written)");
    return xmlText(*root.children().front()) + QStringLiteral(" kind ") + QString::number(s->GetSettingsKind());
}

QString jsonText(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return QString::fromStdString(Json::writeString(b, v));
}

QString projectText(const CPropertyBase& p)
{
    Json::Value object(Json::objectValue);
    p.WriteJson(object);
    return jsonText(object);
}

// A value for each parameter that is neither its default nor another
// parameter's, so a key read into the wrong place shows.  The values go by
// the keys' alphabetical order, not the rows'.
void setDistinctValues(CFilterSettings& s)
{
    const auto& defs = s.Definitions();
    std::set<std::string> keys;
    for (const FilterParamDef& d : defs)
        keys.insert(d.key);
    for (size_t row = 0; row < defs.size(); ++row) {
        const size_t i = size_t(std::distance(keys.begin(), keys.find(defs[row].key)));
        FilterParamValue& v = s.ValueAt(int(row));
        switch (defs[i].type) {
        case FilterParamType::Int: v.i = 7 + int(i); break;
        case FilterParamType::UInt: v.u = 3 + std::uint32_t(i); break;
        case FilterParamType::Real: v.f = 0.125f * float(i + 1) + 0.0625f; break;
        case FilterParamType::Bool: v.i = defs[row].defaultValue != 0 ? 0 : 1; break;
        case FilterParamType::String: v.s = "/lut/" + std::to_string(i) + ".cube"; break;
        }
    }
}

// A parameter document naming every key a kind might read, in the case the
// project file and the settings XML spell them, as an int and as a float.
QString parameterDocument(const filterkinds::Kind& k, const pimage::CAdjustmentLayerSettings& s)
{
    std::set<QString> names;
    for (const filterkinds::Param& p : k.params) {
        const QString key = QString::fromLatin1(p.key);
        names.insert(key);
        names.insert(key.left(1).toUpper() + key.mid(1));
    }
    XmlElement root(QStringLiteral("root"));
    if (s.WriteXml(&root) && !root.children().empty())
        for (const auto& c : root.children().front()->children()) {
            names.insert(c->name());
            names.insert(c->name().left(1).toUpper() + c->name().mid(1));
        }
    for (const char* extra : {"Progress", "Scale", "PhotoEffectName", "TonvariValues"})
        names.insert(QString::fromLatin1(extra));
    QString text = QStringLiteral("<command><parameters>");
    int n = 0;
    for (const QString& name : names) {
        ++n;
        text += QStringLiteral("<int id=\"%1\">%2</int>").arg(name).arg(10 + n);
        text += QStringLiteral("<float id=\"%1\">%2</float>").arg(name).arg(0.25 + n / 16.0);
    }
    text += QStringLiteral("<string id=\"PhotoEffectName\">Sepia</string>");
    return text + QStringLiteral("</parameters></command>");
}

// The forms of one kind, one line each.
QStringList formsOf(const filterkinds::Kind& k)
{
    QStringList lines;
    lines << QStringLiteral("[%1]").arg(QString::fromLatin1(k.id));

    // The project file: a new filter, and one read from an object without
    // the kind's keys.
    auto fresh = CreateFilterProperty(nullptr, k.FilterIndex());
    if (!fresh) {
        lines << QStringLiteral("no filter");
        return lines;
    }
    lines << QStringLiteral("project new: ") + projectText(*fresh);
    auto absent = CreateFilterProperty(nullptr, k.FilterIndex());
    absent->ReadJson(Json::Value(Json::objectValue));
    lines << QStringLiteral("project without keys: ") + projectText(*absent);

    // A project's distinct values, written, read back and written again.
    auto* filter = dynamic_cast<CFilterProperty*>(fresh.get());
    const auto* stored = filter ? dynamic_cast<const CFilterSettings*>(filter->settings.get()) : nullptr;
    if (stored) {
        auto values = std::make_shared<CFilterSettings>(*stored);
        setDistinctValues(*values);
        filter->SetAdjustmentSettings(values, 1);
        Json::Value object(Json::objectValue);
        filter->WriteJson(object);
        lines << QStringLiteral("project values: ") + jsonText(object);
        auto reread = CreateFilterProperty(nullptr, k.FilterIndex());
        reread->ReadJson(object);
        lines << QStringLiteral("project values read: ") + projectText(*reread);

        // What the render layer draws with, from the new filter's values and
        // from the distinct ones.
        auto defaults = CreateFilterProperty(nullptr, k.FilterIndex());
        auto* d = dynamic_cast<CFilterProperty*>(defaults.get());
        lines << QStringLiteral("render of new: ") + settingsText(FilterRenderSettings(d->settings).get());
        lines << QStringLiteral("render of values: ") + settingsText(FilterRenderSettings(values).get());
    } else {
        lines << QStringLiteral("no stored settings");
    }

    // The render layer's own settings: new, written and read back, and
    // filled from an empty parameter document and from one naming every key.
    pimage::CAdjustmentLayerSettingsPtr layer = pimage::CreateAdjustmentLayerSettings(k.layerKind);
    lines << QStringLiteral("settings new: ") + settingsText(layer.get());
    if (layer) {
        XmlElement root(QStringLiteral("root"));
        layer->WriteXml(&root);
        pimage::CAdjustmentLayerSettingsPtr back = pimage::CreateAdjustmentLayerSettings(k.layerKind);
        const bool read = !root.children().empty() && back->ReadXml(root.children().front().get());
        lines << QStringLiteral("settings read back: %1 equal %2")
                     .arg(read ? QStringLiteral("read") : QStringLiteral("refused"))
                     .arg(back->IsEqual(layer.get()) ? QStringLiteral("yes") : QStringLiteral("no"));

        pimage::CEITCCXMLParser empty;
        empty.Parse(QStringLiteral("<command><parameters></parameters></command>"));
        pimage::CAdjustmentLayerSettingsPtr none = pimage::CreateAdjustmentLayerSettings(k.layerKind);
        none->ReadParams(empty);
        lines << QStringLiteral("settings without parameters: ") + settingsText(none.get());

        pimage::CEITCCXMLParser every;
        every.Parse(parameterDocument(k, *layer));
        pimage::CAdjustmentLayerSettingsPtr all = pimage::CreateAdjustmentLayerSettings(k.layerKind);
        all->ReadParams(every);
        lines << QStringLiteral("settings from parameters: ") + settingsText(all.get());

        // A settings XML without one child is refused, child by child.
        QStringList refused;
        if (!root.children().empty()) {
            const XmlElement& written = *root.children().front();
            for (size_t skip = 0; skip < written.children().size(); ++skip) {
                XmlElement partial(written.name());
                for (const auto& a : written.attributes())
                    partial.AppendAttribute(std::make_unique<XmlAttribute>(a->name, a->value));
                for (size_t i = 0; i < written.children().size(); ++i) {
                    if (i == skip)
                        continue;
                    const XmlElement& c = *written.children()[i];
                    XmlElement* copy = partial.AddTextChild(c.name(), c.text().value_or(QString()));
                    for (const auto& a : c.attributes())
                        copy->AppendAttribute(std::make_unique<XmlAttribute>(a->name, a->value));
                    for (const auto& g : c.children())
                        copy->AddTextChild(g->name(), g->text().value_or(QString()));
                }
                pimage::CAdjustmentLayerSettingsPtr p = pimage::CreateAdjustmentLayerSettings(k.layerKind);
                refused << written.children()[skip]->name() + (p->ReadXml(&partial) ? QStringLiteral(" read")
                                                                                  : QStringLiteral(" refused"));
            }
        }
        lines << QStringLiteral("settings without one child: ") + refused.join(QStringLiteral(", "));
    }
    return lines;
}

QStringList everyKindsForms()
{
    QStringList lines;
    for (const filterkinds::Kind* k : filterkinds::kAll)
        lines << formsOf(*k);
    return lines;
}

} // namespace

TEST(FilterSettingsForms, EveryKindWritesReadsAndDefaultsAsTheFixtureRecords)
{
    const QStringList now = everyKindsForms();
    if (qEnvironmentVariableIntValue("VELMORA_WRITE_REFERENCES") == 1) {
        QDir().mkpath(QFileInfo(kFormsFile).path());
        QString why;
        ASSERT_TRUE(platform::writeFileAtomically(kFormsFile, (now.join(u'\n') + u'\n').toUtf8(), &why))
            << why.toStdString();
    }
    QFile in(kFormsFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text)) << "no fixture " << kFormsFile.toStdString();
    const QStringList recorded = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Line by line, so a difference names its kind and form.
    QString kind;
    for (qsizetype i = 0; i < std::max(now.size(), recorded.size()); ++i) {
        const QString a = i < now.size() ? now[i] : QStringLiteral("(missing)");
        const QString b = i < recorded.size() ? recorded[i] : QStringLiteral("(missing)");
        if (b.startsWith(u'['))
            kind = b;
        EXPECT_EQ(a.toStdString(), b.toStdString()) << kind.toStdString();
    }
}
