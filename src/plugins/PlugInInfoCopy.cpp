/*
 * Reads and patches fields of a plug-in's raw record head by byte offset, each 4 further on when
 * the head is a pane's; a head too short reads as an empty name or a count of 0.
 */
#include "plugins/PlugInInfoCopy.h"

#include <cstring>

bool FormatEntryCopy::HasExtension(const QString& extension) const
{
    for (const std::string& e : extensions)
        if (QString::fromUtf8(e.data(), qsizetype(e.size())).compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString PlugInInfoCopy::Name() const
{
    const std::size_t offset = IsPane() ? 12 : 8;
    if (head.size() < offset + 40)
        return QString();
    const char* name = reinterpret_cast<const char*>(head.data() + offset);
    // The 40 bytes may be full with no ending 0, so the length is bounded.
    return QString::fromUtf8(name, qsizetype(strnlen(name, 40)));
}

std::int32_t PlugInInfoCopy::Count() const
{
    const std::size_t offset = IsPane() ? 56 : 52;
    std::int32_t count = 0;
    if (head.size() >= offset + 4)
        std::memcpy(&count, head.data() + offset, 4);
    return count;
}

void PlugInInfoCopy::SetCount(std::int32_t count)
{
    const std::size_t offset = IsPane() ? 56 : 52;
    if (head.size() >= offset + 4)
        std::memcpy(head.data() + offset, &count, 4);
}
