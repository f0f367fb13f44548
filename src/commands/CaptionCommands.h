#pragma once

#include "commands/CommandSupport.h"
#include "commands/TypedTextEdit.h"
#include "model/CCaptionOptions.h"
#include "model/elements/CTCaption.h"

#include <cstdint>
#include <memory>
#include <vector>

// Caption edits.  Their callers have already applied the change when they
// build them, so Execute only announces and marks the project modified;
// Undo and Redo write the old or new state and then run Execute.

// One attribute of the style every caption shares.  Execute announces that
// every caption's look changed.
class CCommandModifyCaptionInfoProperty : public CDocumentCommand {
public:
    bool Execute() override;

protected:
    using CDocumentCommand::CDocumentCommand;
};

// The shared caption style's attribute Field, old and new value.
template <typename T, T CCaptionOptions::*Field>
class CCaptionAttributeCommand : public CCommandModifyCaptionInfoProperty {
public:
    CCaptionAttributeCommand(const DocumentPtr& document, T oldValue, T newValue)
        : CCommandModifyCaptionInfoProperty(document), old_(oldValue), new_(newValue)
    {
    }
    void Undo() override
    {
        write(old_);
        Execute();
    }
    void Redo() override
    {
        write(new_);
        Execute();
    }
    T OldValue() const { return old_; }
    T NewValue() const { return new_; }

private:
    static void write(T value)
    {
        auto lock = LockOptions<CCaptionOptions>();
        if (CCaptionOptions* options = lock.Get())
            options->*Field = value;
    }

    T old_;
    T new_;
};

class CCommandEditCaptionAlignment final : public CCaptionAttributeCommand<int, &CCaptionOptions::alignmentPreset> {
public:
    using CCaptionAttributeCommand::CCaptionAttributeCommand;
    QString GetName() const override { return QStringLiteral("COMMAND:EDIT_CAPTION_ALIGNMENT"); }
};

class CCommandEditCaptionFontSize final : public CCaptionAttributeCommand<int, &CCaptionOptions::fontSize> {
public:
    using CCaptionAttributeCommand::CCaptionAttributeCommand;
    QString GetName() const override { return QStringLiteral("COMMAND:EDIT_CAPTION_FONT_SIZE"); }
};

class CCommandEditCaptionOpacity final : public CCaptionAttributeCommand<int, &CCaptionOptions::opacity> {
public:
    using CCaptionAttributeCommand::CCaptionAttributeCommand;
    QString GetName() const override { return QStringLiteral("COMMAND:EDIT_CAPTION_OPACITY"); }
};

class CCommandEditCaptionBkColor final
    : public CCaptionAttributeCommand<std::uint32_t, &CCaptionOptions::backgroundColor> {
public:
    using CCaptionAttributeCommand::CCaptionAttributeCommand;
    QString GetName() const override { return QStringLiteral("COMMAND:EDIT_CAPTION_BK_COLOR"); }
};

class CCommandEditCaptionTextColor final
    : public CCaptionAttributeCommand<std::uint32_t, &CCaptionOptions::textColor> {
public:
    using CCaptionAttributeCommand::CCaptionAttributeCommand;
    QString GetName() const override { return QStringLiteral("COMMAND:EDIT_CAPTION_TEXT_COLOR"); }
};

// The position moves the captions without changing their look: a redraw.
class CCommandEditCaptionPosition final : public CCaptionAttributeCommand<int, &CCaptionOptions::position> {
public:
    using CCaptionAttributeCommand::CCaptionAttributeCommand;
    bool Execute() override;
    QString GetName() const override { return QStringLiteral("COMMAND:EDIT_CAPTION_POSITION"); }
};

// A font family is written back only while it is installed; otherwise the
// current font stays.
class CCommandEditCaptionFontType final : public CCommandModifyCaptionInfoProperty {
public:
    CCommandEditCaptionFontType(const DocumentPtr& document, QString oldFont, QString newFont);
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND:EDIT_CAPTION_FONT_TYPE"); }

private:
    QString old_;
    QString new_;
};

// One edit of a caption's text, as snapshots of its content before and
// after.  A run of typing folds into one step (see TypingMerge).
class CCommandEditCaptionInfo final : public CTypedTextEdit {
public:
    // The command keeps copies of both snapshots of its own.
    CCommandEditCaptionInfo(const DocumentPtr& document, std::shared_ptr<CTCaption> caption,
                            const CCaptionInfo& before, const CCaptionInfo& after, int editKind);

    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return kMergeKeyCaptionInfo; }

    int EditKind() const override { return kind_; }
    QString AfterText() const override { return after_->GetContentText(); }
    const void* EditTarget() const override { return caption_.get(); }
    void TakeAfterState(const CTypedTextEdit& newer) override;

    const CCaptionInfo& Before() const { return *before_; }
    const CCaptionInfo& After() const { return *after_; }

private:
    void apply(const CCaptionInfo& content);

    std::weak_ptr<CTDocument> document_;
    std::shared_ptr<CTCaption> caption_;
    CaptionInfoPtr before_;
    CaptionInfoPtr after_;
    int kind_;
};

// Bold (style 0), italic (1) or underline (2) switched on (value nonzero)
// or off over the characters selected when the edit was made.  Those
// positions are kept, so Undo and Redo change the same characters whatever
// is selected by then.  Another style only announces.
class CCommandEditCharacterInfo final : public CDocumentCommand {
public:
    CCommandEditCharacterInfo(const DocumentPtr& document, std::shared_ptr<CTCaption> caption, int value,
                              int style);

    bool Execute() override;
    void Undo() override;
    void Redo() override;
    // Empty: never merges.
    QString GetName() const override { return QString(); }

    // Global character positions (0-based, across paragraphs) the edit
    // changed.
    const std::vector<int>& Positions() const { return positions_; }

private:
    void apply(int flag);

    std::shared_ptr<CTCaption> caption_;
    int value_;
    int style_;
    std::vector<int> positions_;
};
