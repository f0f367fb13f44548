/*
 * Records finished text edits as before and after states, and puts either state back on undo or
 * redo. The states are copies held by the command, so later changes to the live text don't reach
 * them. For most commands here the first Execute writes nothing: the edit must already be in the
 * element, and Execute just notifies the document and marks the project modified. The content
 * command is the exception, as it writes its style on every run. Undo and redo write the stored
 * state first and notify afterwards, so that listeners find the restored text.
 */
#include "commands/TextCommands.h"

#include "document/DocumentNotifications.h"
#include "model/controllers/CPropertyController.h"

namespace {

// The command must own its style: sharing the caller's object would let further typing alter the
// recorded state.
TextStylePtr copyOf(const CTextStyleData& style)
{
    auto copy = std::make_shared<CTextStyleData>();
    copy->CopyFrom(style);
    return copy;
}

// A property of no controller, as the history keeps them.
std::shared_ptr<CTextProperty> copyOf(const CTextProperty& property)
{
    auto copy = std::make_shared<CTextProperty>(nullptr);
    copy->CopyFrom(property);
    return copy;
}

// Gives null when the element, its text property or its style is missing, so callers test the
// result. The pointer is borrowed from the property and meant for immediate use, not for keeping.
CTextStyleData* styleOf(const TextElementPtr& element)
{
    CTextProperty* property = element ? element->GetTextProperty() : nullptr;
    return property ? property->GetStyle().get() : nullptr;
}

} // namespace

// Content ----------------------------------------------------------------------

CCommandEditTextContent::CCommandEditTextContent(const DocumentPtr& document, TextElementPtr element,
                                                 const CTextStyleData& before, TextSelection beforeSelection,
                                                 const CTextStyleData& after, TextSelection afterSelection,
                                                 int editKind, const void* editor)
    : document_(document), element_(std::move(element)), before_(copyOf(before)), beforeSelection_(beforeSelection),
      after_(copyOf(after)), afterSelection_(afterSelection), kind_(editKind), editor_(editor)
{
}

// Shared by the first run, undo and redo. The style is set before the notification goes out. The
// document is held weakly: if it is gone the notification is dropped, but the style is still
// written and the project still marked.
void CCommandEditTextContent::apply(const CTextStyleData& style, TextSelection selection, const void* editor)
{
    if (element_ && element_->GetController())
        element_->GetController()->SetTextContentStyle(style);
    if (DocumentPtr doc = document_.lock())
        NotifyTextContentChanged(*doc, element_, selection.start, selection.end, editor);
    MarkProjectModified();
}

bool CCommandEditTextContent::Execute()
{
    // The first run names the editor the typing came from. Undo and Redo pass null instead,
    // because the change then doesn't come from an editor.
    apply(*after_, afterSelection_, editor_);
    return true;
}

void CCommandEditTextContent::Undo()
{
    apply(*before_, beforeSelection_, nullptr);
}

void CCommandEditTextContent::Redo()
{
    apply(*after_, afterSelection_, nullptr);
}

// Merges a newer edit into this one by replacing the after state and leaving the before state
// alone. If this edit went from "a" to "ab" and the newer one from "ab" to "abc", one undo now
// leads from "abc" back to "a". An edit of another class is ignored.
void CCommandEditTextContent::TakeAfterState(const CTypedTextEdit& newer)
{
    if (auto* other = dynamic_cast<const CCommandEditTextContent*>(&newer)) {
        // Copies the contents and not the pointer, so the two commands keep separate styles.
        after_->CopyFrom(*other->after_);
        afterSelection_ = other->afterSelection_;
    }
}

// Style over a selection -------------------------------------------------------

CTextStyleData* CCommandEditTextStyle::style() const
{
    return styleOf(element_);
}

// Writes no style, so whoever makes the command must have changed the element beforehand. Running
// it without that would announce an edit that did not happen.
bool CCommandEditTextStyle::Execute()
{
    if (DocumentPtr doc = Document())
        NotifyTextStyleChanged(*doc, element_, 0, selection_.start, selection_.end, editor_);
    MarkProjectModified();
    return true;
}

// The common last step of undo and redo in the derived commands. It differs from Execute in naming
// no editor, and has to come after the stored state is written.
void CCommandEditTextStyle::Announce()
{
    if (DocumentPtr doc = Document())
        NotifyTextStyleChanged(*doc, element_, 0, selection_.start, selection_.end, nullptr);
    MarkProjectModified();
}

CCommandEditTextStyleColor::CCommandEditTextStyleColor(const DocumentPtr& document, TextElementPtr element,
                                                       std::vector<FontColorRun> before,
                                                       std::vector<FontColorRun> after, TextSelection selection,
                                                       const void* editor)
    : CCommandEditTextStyle(document, std::move(element), selection, editor), before_(std::move(before)),
      after_(std::move(after))
{
}

void CCommandEditTextStyleColor::apply(const std::vector<FontColorRun>& runs)
{
    // The whole list of color runs is replaced, not merged, so runs added since are gone after an
    // undo. The text animations are synced to the new colors before the change is announced.
    // Without a style nothing is written, but the announcement still goes out.
    if (CTextStyleData* s = style()) {
        s->textFontColor = runs;
        controller()->SyncTextAnimations();
    }
    Announce();
}

void CCommandEditTextStyleColor::Undo()
{
    apply(before_);
}

void CCommandEditTextStyleColor::Redo()
{
    apply(after_);
}

// Keeps the entire text property for both states, so undo also puts back parts of it that the edit
// did not touch.
CCommandEditTextProperty::CCommandEditTextProperty(const DocumentPtr& document, TextElementPtr element,
                                                   const CTextProperty& before, const CTextProperty& after,
                                                   TextSelection selection, const void* editor)
    : CCommandEditTextStyle(document, std::move(element), selection, editor), before_(copyOf(before)),
      after_(copyOf(after))
{
}

void CCommandEditTextProperty::Undo()
{
    // The command still owns the stored copy and passes a plain pointer to it, since the same copy
    // serves again if the user undoes, redoes and undoes once more.
    if (CPropertyController* c = controller())
        c->SetTextProperty(before_.get());
    Announce();
}

void CCommandEditTextProperty::Redo()
{
    if (CPropertyController* c = controller())
        c->SetTextProperty(after_.get());
    Announce();
}

// The time is recorded with the edit because the playhead may have moved by the time it is undone.
CCommandEditTextStyleFontSize::CCommandEditTextStyleFontSize(const DocumentPtr& document, TextElementPtr element,
                                                             double time, const CTextProperty& before,
                                                             const CTextProperty& after, TextSelection selection,
                                                             const void* editor)
    : CCommandEditTextStyle(document, std::move(element), selection, editor), time_(time), before_(copyOf(before)),
      after_(copyOf(after))
{
}

void CCommandEditTextStyleFontSize::Undo()
{
    // Stored at the edit's own time; an undo never splits an animation.
    if (CPropertyController* c = controller())
        c->StoreTextPropertyAt(time_, before_.get());
    Announce();
}

void CCommandEditTextStyleFontSize::Redo()
{
    // Uses the recorded time just as Undo does, so both write to the same place in the animation.
    if (CPropertyController* c = controller())
        c->StoreTextPropertyAt(time_, after_.get());
    Announce();
}

// Alignment and position -------------------------------------------------------

bool CCommandEditTextStyleLayout::Execute()
{
    // Alignment and position belong to the whole text, so no selection is reported: both ends are
    // 0.
    if (DocumentPtr doc = Document())
        NotifyTextStyleChanged(*doc, element_, 1, 0, 0, editor_);
    MarkProjectModified();
    return true;
}

// The derived class decides through write which field the number goes into, which lets one undo
// and redo path serve every layout command. The write comes first, then the animation sync, then
// the notification. Without a style the first two are skipped.
void CCommandEditTextStyleLayout::apply(int value)
{
    if (CTextStyleData* s = styleOf(element_)) {
        write(*s, value);
        element_->GetController()->SyncTextAnimations();
    }
    if (DocumentPtr doc = Document())
        NotifyTextStyleChanged(*doc, element_, 1, 0, 0, nullptr);
    MarkProjectModified();
}

void CCommandEditTextStyleLayout::Undo()
{
    apply(old_);
}

void CCommandEditTextStyleLayout::Redo()
{
    apply(new_);
}

// Effects ----------------------------------------------------------------------

CCommandEditTextStyleDataTextEffect::CCommandEditTextStyleDataTextEffect(const DocumentPtr& document,
                                                                         TextElementPtr element,
                                                                         const CTextStyleData& before,
                                                                         const CTextStyleData& after)
    : CDocumentCommand(document), element_(std::move(element)), before_(copyOf(before)), after_(copyOf(after))
{
}

// Serves both as the first run and as the closing step of apply, so anything added here also
// happens on undo and redo.
bool CCommandEditTextStyleDataTextEffect::Execute()
{
    if (DocumentPtr doc = Document())
        NotifyTextEffectChanged(*doc, ElementList{element_});
    MarkProjectModified();
    return true;
}

void CCommandEditTextStyleDataTextEffect::apply(const CTextStyleData& effects)
{
    // Hands over the stored style through SetTextEffects and not as a full style, so this command
    // is suited to effect edits and not to changes of content.
    if (CTextProperty* property = element_ ? element_->GetTextProperty() : nullptr)
        property->SetTextEffects(effects);
    Execute();
}

void CCommandEditTextStyleDataTextEffect::Undo()
{
    apply(*before_);
}

void CCommandEditTextStyleDataTextEffect::Redo()
{
    apply(*after_);
}

// Several elements -------------------------------------------------------------

CCommandEditMultiTextProperty::CCommandEditMultiTextProperty(const DocumentPtr& document,
                                                             const std::vector<Pair>& before,
                                                             const std::vector<Pair>& after)
    : CDocumentCommand(document), before_(copy(before)), after_(copy(after))
{
}

// Pairs without an element or a property are dropped, so three pairs with one null property give
// two entries. The other methods rely on this when they use the element without testing it. The
// before and after lists are filtered separately, so positions in one need not match the other.
std::vector<CCommandEditMultiTextProperty::OwnedPair> CCommandEditMultiTextProperty::copy(
    const std::vector<Pair>& pairs)
{
    std::vector<OwnedPair> out;
    out.reserve(pairs.size());
    for (const Pair& p : pairs)
        if (p.first && p.second)
            out.emplace_back(p.first, copyOf(*p.second));
    return out;
}

bool CCommandEditMultiTextProperty::Execute()
{
    if (DocumentPtr doc = Document()) {
        ElementList elements;
        // The elements to announce are taken from the before list on redo as well, so both lists
        // should name the same elements.
        for (const OwnedPair& p : before_)
            elements.push_back(p.first);
        NotifyTextEffectChanged(*doc, elements);
    }
    MarkProjectModified();
    return true;
}

void CCommandEditMultiTextProperty::apply(const std::vector<OwnedPair>& pairs)
{
    // Every element is written before the single notification below, so listeners don't see a
    // half-restored group. Elements that have no controller are passed over.
    for (const OwnedPair& p : pairs)
        if (CPropertyController* c = p.first->GetController())
            c->SetTextStyle(p.second.get());
    Execute();
}

void CCommandEditMultiTextProperty::Undo()
{
    apply(before_);
}

void CCommandEditMultiTextProperty::Redo()
{
    apply(after_);
}
