#pragma once

#include "commands/CCommand.h"
#include "media/CMediaItem.h"

#include <memory>
#include <vector>

class CMediaBinManager;

// Adds media items to a bin (Execute, Redo) and takes them out (Undo).
class CCommandAddMediaInfo : public CCommand {
public:
    CCommandAddMediaInfo(std::weak_ptr<CMediaBinManager> manager, std::vector<MediaItemPtr> items);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND:MEDIA_INFO_ADD"); }

protected:
    void insert();
    void erase();
    std::weak_ptr<CMediaBinManager> manager_;
    std::vector<MediaItemPtr> items_;
};

// The mirror: Execute and Redo take the items out, Undo puts them back.
class CCommandRemoveMediaInfo : public CCommandAddMediaInfo {
public:
    using CCommandAddMediaInfo::CCommandAddMediaInfo;
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND:MEDIA_INFO_REMOVE"); }
};
