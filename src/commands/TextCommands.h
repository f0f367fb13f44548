#pragma once

#include "commands/CommandSupport.h"
#include "commands/TypedTextEdit.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/CTextStyleData.h"

#include <memory>
#include <utility>
#include <vector>

// Text element edits.  The editors change the element live and then build
// the command with the state before and after; Undo applies the before
// state and Redo the after one.  Each command owns copies of its states and
// the element only ever copies from them.  The originating editor lets
// observers tell their own edits from others: only Execute passes it.

using TextElementPtr = std::shared_ptr<CTText>;

// A selection in the text, character indexes.
struct TextSelection {
    int start = 0;
    int end = 0;
};

// Typing and deleting.  Kinds: 0 a typed character, Enter or a paste with
// nothing selected; 1 Backspace; 2 Delete; 3 a paste over a selection; 4 a
// cut.  A run of typing at the end, or of Backspaces, folds into one step.
class CCommandEditTextContent final : public CTypedTextEdit {
public:
    CCommandEditTextContent(const DocumentPtr& document, TextElementPtr element, const CTextStyleData& before,
                            TextSelection beforeSelection, const CTextStyleData& after,
                            TextSelection afterSelection, int editKind, const void* editor);

    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return kMergeKeyTextContent; }

    int EditKind() const override { return kind_; }
    QString AfterText() const override { return after_->content; }
    const void* EditTarget() const override { return element_.get(); }
    const void* EditSource() const override { return editor_; }
    void TakeAfterState(const CTypedTextEdit& newer) override;

    const CTextStyleData& After() const { return *after_; }
    TextSelection AfterSelection() const { return afterSelection_; }

private:
    void apply(const CTextStyleData& style, TextSelection selection, const void* editor);

    std::weak_ptr<CTDocument> document_;
    TextElementPtr element_;
    TextStylePtr before_;
    TextSelection beforeSelection_;
    TextStylePtr after_;
    TextSelection afterSelection_;
    int kind_;
    const void* editor_;
};

// Style changes over a selection: they announce a style change (flag 0)
// with the selection of the edit.
class CCommandEditTextStyle : public CDocumentCommand {
public:
    bool Execute() override;

protected:
    CCommandEditTextStyle(const DocumentPtr& document, TextElementPtr element, TextSelection selection,
                          const void* editor)
        : CDocumentCommand(document), element_(std::move(element)), selection_(selection), editor_(editor)
    {
    }
    // After Undo or Redo applied their state.
    void Announce();
    CPropertyController* controller() const { return element_ ? element_->GetController() : nullptr; }
    CTextStyleData* style() const;

    TextElementPtr element_;
    TextSelection selection_;
    const void* editor_;
};

class CCommandEditTextStyleColor final : public CCommandEditTextStyle {
public:
    CCommandEditTextStyleColor(const DocumentPtr& document, TextElementPtr element, std::vector<FontColorRun> before,
                               std::vector<FontColorRun> after, TextSelection selection, const void* editor);
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: EDIT_TEXT_STYLE_COLOR"); }

private:
    void apply(const std::vector<FontColorRun>& runs);

    std::vector<FontColorRun> before_;
    std::vector<FontColorRun> after_;
};

// The whole text property.
class CCommandEditTextProperty final : public CCommandEditTextStyle {
public:
    CCommandEditTextProperty(const DocumentPtr& document, TextElementPtr element, const CTextProperty& before,
                             const CTextProperty& after, TextSelection selection, const void* editor);
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: EDIT_TEXT_PROPERTY"); }

private:
    std::shared_ptr<CTextProperty> before_;
    std::shared_ptr<CTextProperty> after_;
};

// A font size set at a playhead time: Undo and Redo write it at that same
// time, wherever the playhead is by then.
class CCommandEditTextStyleFontSize final : public CCommandEditTextStyle {
public:
    CCommandEditTextStyleFontSize(const DocumentPtr& document, TextElementPtr element, double time,
                                  const CTextProperty& before, const CTextProperty& after, TextSelection selection,
                                  const void* editor);
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: EDIT_TEXT_STYLE_FONT_SIZE"); }

private:
    double time_;
    std::shared_ptr<CTextProperty> before_;
    std::shared_ptr<CTextProperty> after_;
};

// Alignment or position of the whole text: a style change with flag 1 and
// no selection.
class CCommandEditTextStyleLayout : public CDocumentCommand {
public:
    bool Execute() override;
    void Undo() override;
    void Redo() override;

protected:
    CCommandEditTextStyleLayout(const DocumentPtr& document, TextElementPtr element, int oldValue, int newValue,
                                const void* editor)
        : CDocumentCommand(document), element_(std::move(element)), old_(oldValue), new_(newValue), editor_(editor)
    {
    }
    virtual void write(CTextStyleData& style, int value) const = 0;

private:
    void apply(int value);

    TextElementPtr element_;
    int old_;
    int new_;
    const void* editor_;
};

class CCommandEditTextStyleAlignment final : public CCommandEditTextStyleLayout {
public:
    CCommandEditTextStyleAlignment(const DocumentPtr& document, TextElementPtr element, int oldValue, int newValue,
                                   const void* editor)
        : CCommandEditTextStyleLayout(document, std::move(element), oldValue, newValue, editor)
    {
    }
    QString GetName() const override { return QStringLiteral("COMMAND: EDIT_TEXT_STYLE_ALIGNMENT"); }

private:
    void write(CTextStyleData& style, int value) const override { style.alignment = value; }
};

class CCommandEditTextStylePosition final : public CCommandEditTextStyleLayout {
public:
    CCommandEditTextStylePosition(const DocumentPtr& document, TextElementPtr element, int oldValue, int newValue,
                                  const void* editor)
        : CCommandEditTextStyleLayout(document, std::move(element), oldValue, newValue, editor)
    {
    }
    QString GetName() const override { return QStringLiteral("COMMAND: EDIT_TEXT_STYLE_POSITION"); }

private:
    void write(CTextStyleData& style, int value) const override { style.position = value; }
};

// The six effects (inner glow, inner shadow, bevel, outline, blur, shadow).
class CCommandEditTextStyleDataTextEffect final : public CDocumentCommand {
public:
    CCommandEditTextStyleDataTextEffect(const DocumentPtr& document, TextElementPtr element,
                                        const CTextStyleData& before, const CTextStyleData& after);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: EDIT_TEXT_STYLE_DATA_TEXT_EFFECT"); }

private:
    void apply(const CTextStyleData& effects);

    TextElementPtr element_;
    TextStylePtr before_;
    TextStylePtr after_;
};

// One change over several text elements (the batch dialog); one
// announcement lists them all.
class CCommandEditMultiTextProperty final : public CDocumentCommand {
public:
    using Pair = std::pair<TextElementPtr, std::shared_ptr<const CTextProperty>>;
    CCommandEditMultiTextProperty(const DocumentPtr& document, const std::vector<Pair>& before,
                                  const std::vector<Pair>& after);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: EDIT_MULTI_ELEMENTS_TEXT_STYLE_DATA"); }

private:
    using OwnedPair = std::pair<TextElementPtr, std::shared_ptr<CTextProperty>>;
    static std::vector<OwnedPair> copy(const std::vector<Pair>& pairs);
    void apply(const std::vector<OwnedPair>& pairs);

    std::vector<OwnedPair> before_;
    std::vector<OwnedPair> after_;
};
