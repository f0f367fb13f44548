#include "pimage/CEITCCXMLParser.h"

#include "core/LeadingNumber.h"

#include <QList>

#include <algorithm>
#include <cfloat>
#include <climits>


namespace pimage {

namespace {

QStringView textOf(const XmlElement* element)
{
    return element->text() ? QStringView(*element->text()) : QStringView();
}

float narrow(double value)
{
    if (value > double(FLT_MAX))
        return FLT_MAX;
    if (value < -double(FLT_MAX))
        return -FLT_MAX;
    return float(value);
}

} // namespace

XmlElement* CEITCCXMLParser::FindParameter(const QString& key, const QString& typeName) const
{
    XmlElement* command = GetRoot();
    if (!command)
        return nullptr;
    if (command->name() != u"command")
        command = command->ChildByName(QStringLiteral("command"));
    if (!command)
        return nullptr;
    const XmlElement* parameters = command->ChildByName(QStringLiteral("parameters"));
    if (!parameters)
        return nullptr;
    for (const auto& child : parameters->children()) {
        if (child->name() != typeName)
            continue;
        for (const auto& attribute : child->attributes()) {
            if (attribute->name == u"id") {
                if (attribute->value == key)
                    return child.get();
                break;
            }
        }
    }
    return nullptr;
}

bool CEITCCXMLParser::GetIntParameter(const QString& key, int* value) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("int"));
    if (!element)
        return false;
    *value = LeadingInt(textOf(element));
    return true;
}

bool CEITCCXMLParser::GetFloatParameter(const QString& key, double* value) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("float"));
    if (!element)
        return false;
    *value = LeadingDouble(textOf(element));
    return true;
}

std::optional<QString> CEITCCXMLParser::GetStringParameter(const QString& key) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("string"));
    if (!element)
        return std::nullopt;
    return element->text() ? *element->text() : QString();
}

bool CEITCCXMLParser::GetFloatingPointArrayParameter(const QString& key, float* values, int* count) const
{
    const XmlElement* element = FindParameter(key, QStringLiteral("floatingPoint-array"));
    if (!element) {
        *count = 0;
        return false;
    }
    const int room = values ? std::max(*count, 0) : 0;
    const QList<QStringView> parts = textOf(element).split(u' ', Qt::SkipEmptyParts);
    const int stated = parts.isEmpty() ? 0 : LeadingInt(parts.front());
    *count = stated;
    // The count comes from the document: only the values present and only as
    // many as fit are stored.
    const int present = parts.isEmpty() ? 0 : int(std::min<qsizetype>(parts.size() - 1, INT_MAX));
    const int stored = std::min({std::max(stated, 0), present, room});
    for (int i = 0; i < stored; ++i)
        values[i] = narrow(LeadingDouble(parts[i + 1]));
    return present >= stated;
}

} // namespace pimage
