#pragma once

#include "ProjectReaderFuzzEntry.h"
#include "document/CProjectConverter20.h"

#include <json/value.h>

// One input of the old-archive converter: read it and, when it reads as a
// version-2.0 project, hand the converted file to the project reader's own
// check (load, consistent timeline, save and load back alike).  Returns
// false for an unknown result or a converted file that check refuses.
inline bool FuzzOldProjectConverterOnce(const std::uint8_t* data, std::size_t size, QString* why = nullptr)
{
    CProjectConverter20 converter;
    const int result =
        converter.ReadProjectBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (result != OldProjectResult::Read) {
        const bool known = result == OldProjectResult::Failed || result == OldProjectResult::UnknownVersion
            || result == OldProjectResult::Version10;
        if (!known && why)
            *why = QStringLiteral("result %1").arg(result);
        return known;
    }
    Json::Value root;
    converter.BuildJson(root);
    const QByteArray converted = ProjectFileWriter::SerializeProjectJson(root);
    return FuzzProjectReaderOnce(reinterpret_cast<const std::uint8_t*>(converted.constData()), size_t(converted.size()),
                                 why);
}
