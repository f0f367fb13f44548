/*
 * Gives the caption edits their place in undo history. A command is built after its change is
 * already visible, so running it writes no caption data: it notifies the document and marks the
 * project modified. Undo and Redo first put back a stored value, snapshot or character flag and
 * then go through the same Execute, so all three directions announce the change alike. Shared
 * style values live in the locked caption options, while text and character styles are written to
 * one caption's content.
 */
#include "commands/CaptionCommands.h"

#include "document/DocumentNotifications.h"


bool CCommandModifyCaptionInfoProperty::Execute()
{
    if (DocumentPtr doc = Document())
        NotifyCaptionAttributesChanged(*doc);
    MarkProjectModified();
    return true;
}

bool CCommandEditCaptionPosition::Execute()
{
    if (DocumentPtr doc = Document())
        doc->NotifyRedraw();
    MarkProjectModified();
    return true;
}

CCommandEditCaptionFontType::CCommandEditCaptionFontType(const DocumentPtr& document, QString oldFont,
                                                         QString newFont)
    : CCommandModifyCaptionInfoProperty(document), old_(std::move(oldFont)), new_(std::move(newFont))
{
}

void CCommandEditCaptionFontType::Undo()
{
    {
        // The inner block releases the options lock before Execute sends its notification, so
        // whatever reacts to it runs without this command holding the options.
        auto lock = LockOptions<CCaptionOptions>();
        if (CCaptionOptions* options = lock.Get())
            options->SetFontNameIfInstalled(old_);
    }
    Execute();
}

void CCommandEditCaptionFontType::Redo()
{
    {
        auto lock = LockOptions<CCaptionOptions>();
        if (CCaptionOptions* options = lock.Get())
            options->SetFontNameIfInstalled(new_);
    }
    Execute();
}

// Caption text -----------------------------------------------------------------

CCommandEditCaptionInfo::CCommandEditCaptionInfo(const DocumentPtr& document, std::shared_ptr<CTCaption> caption,
                                                 const CCaptionInfo& before, const CCaptionInfo& after,
                                                 int editKind)
    : document_(document), caption_(std::move(caption)), before_(std::make_shared<CCaptionInfo>()),
      after_(std::make_shared<CCaptionInfo>()), kind_(editKind)
{
    // The constructor starts with two empty content objects and fills them. The caller's
    // references therefore need to live only through this call, and a later TakeAfterState can
    // overwrite after_ without touching the caller's data.
    before_->CopyFrom(before);
    after_->CopyFrom(after);
}

// The document is held weakly. Once it is gone the notification is skipped, yet the project is
// still marked modified and the result stays true.
bool CCommandEditCaptionInfo::Execute()
{
    if (DocumentPtr doc = document_.lock())
        NotifyCaptionTextChanged(*doc, caption_);
    MarkProjectModified();
    return true;
}

void CCommandEditCaptionInfo::apply(const CCaptionInfo& content)
{
    // The caption copies the snapshot; the command's own stays untouched.
    if (caption_)
        caption_->SetCaptionContent(content);
    Execute();
}

void CCommandEditCaptionInfo::Undo()
{
    apply(*before_);
}

void CCommandEditCaptionInfo::Redo()
{
    apply(*after_);
}

// Only the after state is replaced, which is what folds two steps into one: "a" to "ab" merged
// with "ab" to "abc" undoes to "a" and redoes to "abc". An edit of another type changes nothing.
void CCommandEditCaptionInfo::TakeAfterState(const CTypedTextEdit& newer)
{
    if (auto* other = dynamic_cast<const CCommandEditCaptionInfo*>(&newer))
        after_->CopyFrom(*other->after_);
}

// Character styles -------------------------------------------------------------

namespace {

// Flattens the paragraphs in order, so paragraphs of 3 and 2 characters give indexes 0 to 2 and 3
// to 4. The constructor and apply must both number characters this way, or the kept positions
// would point at others.
std::vector<CharacterPtr> charactersOf(const CCaptionInfo& content)
{
    std::vector<CharacterPtr> all;
    for (const ParagraphPtr& paragraph : content.Paragraphs())
        for (const CharacterPtr& character : paragraph->Characters())
            all.push_back(character);
    return all;
}

} // namespace

CCommandEditCharacterInfo::CCommandEditCharacterInfo(const DocumentPtr& document, std::shared_ptr<CTCaption> caption,
                                                     int value, int style)
    : CDocumentCommand(document), caption_(std::move(caption)), value_(value), style_(style)
{
    // Without content no positions are recorded, and a later apply then changes no character.
    if (!caption_ || !caption_->GetContent())
        return;
    const std::vector<CharacterPtr> all = charactersOf(*caption_->GetContent());
    for (int i = 0; i < int(all.size()); ++i)
        if (all[size_t(i)]->IsSelected())
            positions_.push_back(i);
}

bool CCommandEditCharacterInfo::Execute()
{
    if (DocumentPtr doc = Document())
        NotifyCaptionTextChanged(*doc, caption_);
    MarkProjectModified();
    return true;
}

void CCommandEditCharacterInfo::apply(int flag)
{
    if (caption_ && caption_->GetContent() && style_ >= 0 && style_ <= 2) {
        CCaptionInfo& content = *caption_->GetContent();
        const std::vector<CharacterPtr> all = charactersOf(content);
        // With positions 2, 3 and 4 and a text cut to 4 characters, only 2 and 3 are restyled.
        for (int i : positions_) {
            // The text may have been edited outside the history since.
            if (i >= int(all.size()))
                continue;
            CCharacterInfo& character = *all[size_t(i)];
            if (style_ == 0)
                character.SetBold(flag);
            else if (style_ == 1)
                character.SetItalic(flag);
            else
                character.SetUnderline(flag);
        }
        // The content's typing flag for the same style follows the edit, even when no position is
        // left to change. It is stored as 0 or 1, while the characters receive the flag as passed.
        int& typing = style_ == 0 ? content.typingBold : style_ == 1 ? content.typingItalic : content.typingUnderline;
        typing = flag ? 1 : 0;
    }
    Execute();
}

void CCommandEditCharacterInfo::Undo()
{
    apply(value_ ? 0 : 1);
}

void CCommandEditCharacterInfo::Redo()
{
    apply(value_);
}
