#pragma once

#include "core/CDpiHelper.h"
#include "model/TRect.h"

#include <QFont>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CTCaption;
class QPainter;

// A character's place from the last layout, in editor pixels relative to
// the top of the caption's content.
struct CaptionBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
};

// A caret place: paragraph and caret position, both 1-based; position c
// stands before character c, n + 1 ends a paragraph of n characters.
struct CaptionPlace {
    int paragraph = 0;
    int position = 1;
    bool operator==(const CaptionPlace&) const = default;
};

// What a point of the layout hits: the caret place and the caret's point.
struct CaptionHit {
    CaptionPlace place;
    QPoint caretPoint;
};

// A caption's content: paragraphs of characters, each character with its
// own bold, italic and underline flags.  Positions are 1-based.
class CCaptionBase {
public:
    virtual ~CCaptionBase() = default;

    virtual void SetSelected(int flag) = 0;
    virtual void SetBold(int flag) = 0;
    virtual void SetItalic(int flag) = 0;
    virtual void SetUnderline(int flag) = 0;
    virtual void SetStyleFlag(int flag) = 0;
    virtual void SetStyleFace(const QString& face) = 0;
    virtual void SetStyleColor(std::uint32_t colour) = 0;
    virtual void SetStyleSize(int size) = 0;
    // The caption list's own face, colour and height.
    virtual void SetListFont(const QString& face) = 0;
    virtual void SetListColor(std::uint32_t colour) = 0;
    virtual void SetListFontSize(int size) = 0;
    // Draws the list layout, moved up by offset; dim and overflow are the
    // colours of dimmed and of overflowing characters.
    virtual void DrawList(QPainter& painter, int offset, std::uint32_t dim, std::uint32_t overflow) const = 0;
    virtual QString GetContentText() const = 0;
    virtual QString GetSelectedText() const { return QString(); }
    virtual void SetScale(float scale) = 0;
    virtual void SetDimmed(int flag) = 0;
    // Replaces this node's content by a deep copy of a node of the same
    // class; a node of another class changes nothing.
    virtual void CopyFrom(const CCaptionBase& source) = 0;
    virtual int IsContainer() const { return 0; }
    virtual int IsSelected() const { return 0; }
    virtual int HasCharacters() const { return 1; }
    virtual int HasSelection() const { return 0; }

    // Every character's text without line breaks.
    QString GetConcatenatedText() const { return GetContentText(); }

    CCaptionBase* parent = nullptr; // the node that made this one; not owning
};
using CaptionNodePtr = std::shared_ptr<CCaptionBase>;

class CCharacterInfo : public CCaptionBase {
public:
    void SetSelected(int flag) override { selected = flag ? 1 : 0; }
    void SetBold(int flag) override { bold = flag ? 1 : 0; }
    void SetItalic(int flag) override { italic = flag ? 1 : 0; }
    void SetUnderline(int flag) override { underline = flag ? 1 : 0; }
    void SetStyleFlag(int flag) override { styleFlag = flag ? 1 : 0; }
    void SetStyleFace(const QString& face) override { styleFace = face; }
    void SetStyleColor(std::uint32_t colour) override { styleColor = colour; }
    void SetStyleSize(int size) override { styleSize = size; }
    void SetListFont(const QString& face) override { listFont = face; }
    void SetListColor(std::uint32_t colour) override { listColor = colour; }
    void SetListFontSize(int size) override { listFontSize = size; }
    void DrawList(QPainter& painter, int offset, std::uint32_t dim, std::uint32_t overflow) const override;
    // The list font of this character.
    QFont ListFont() const;
    // Places the character at the pen (x, y) inside r for the list; a
    // character past r's right edge wraps.  The pen moves to its box.
    void MeasureForList(int& x, int& y, const TRect& r);
    QString GetContentText() const override { return text; }
    void SetScale(float s) override { scale = s; }
    void SetDimmed(int flag) override { dimmed = flag ? 1 : 0; }
    // The style and the character; selection, fit, dimming, scale and the
    // boxes stay.
    void CopyFrom(const CCaptionBase& source) override;
    int IsSelected() const override { return selected; }

    bool IsSpace() const { return text == QLatin1String(" "); }
    bool IsHighSurrogate() const { return text.size() == 1 && text[0].isHighSurrogate(); }
    bool IsLowSurrogate() const { return text.size() == 1 && text[0].isLowSurrogate(); }

    int bold = 0, italic = 0, underline = 0, styleFlag = 0, selected = 0, fits = 1, dimmed = 0;
    QString styleFace;
    std::uint32_t styleColor = 0x00FFFFFF;
    int styleSize = CDpiHelper::ScaleX(14);
    QString listFont = QStringLiteral("Tahoma");
    std::uint32_t listColor = 0x00CBC4BA; // the theme's caption item text
    int listFontSize = CDpiHelper::ScaleX(14);
    QString text; // one UTF-16 code unit
    float scale = 1.0f;
    CaptionBox layoutBox;
    TRect listBox; // from the list layout
};
using CharacterPtr = std::shared_ptr<CCharacterInfo>;

class CCaptionContainer : public CCaptionBase {
public:
    void SetSelected(int flag) override;
    // Containers pass style changes on to child containers and to the
    // selected characters only.
    void SetBold(int flag) override;
    void SetItalic(int flag) override;
    void SetUnderline(int flag) override;
    void SetStyleFlag(int flag) override;
    void SetStyleFace(const QString& face) override;
    void SetStyleColor(std::uint32_t colour) override;
    void SetStyleSize(int size) override;
    void SetListFont(const QString& face) override;
    void SetListColor(std::uint32_t colour) override;
    void SetListFontSize(int size) override;
    void DrawList(QPainter& painter, int offset, std::uint32_t dim, std::uint32_t overflow) const override;
    QString GetContentText() const override;
    void SetScale(float scale) override;
    void SetDimmed(int flag) override;
    int IsContainer() const override { return 1; }
    int HasCharacters() const override;
    int HasSelection() const override;

    const std::vector<CaptionNodePtr>& Children() const { return children_; }
    int GetChildCount() const { return int(children_.size()); }
    // pos is 1-based; beyond the count appends.
    void Insert(int pos, CaptionNodePtr child);
    // 0-based; outside the children nothing happens.
    void RemoveAt(int index);
    void EraseRange(int first, int last);
    void CopyRange(int first, int last, std::vector<CaptionNodePtr>& out) const;
    void Append(CaptionNodePtr child) { children_.push_back(std::move(child)); }

protected:
    template <typename Apply>
    void forStyle(Apply apply);
    template <typename Apply>
    void forAll(Apply apply);

    std::vector<CaptionNodePtr> children_;
};

class CParagraphInfo : public CCaptionContainer {
public:
    QString GetSelectedText() const override;
    void CopyFrom(const CCaptionBase& source) override;
    std::vector<CharacterPtr> Characters() const;
    // 0-based; null outside the paragraph.
    CCharacterInfo* CharacterAt(int index) const;
    int Count() const { return GetChildCount(); }

    // 0-based, inclusive; a range outside the paragraph does nothing.
    void SetSelectedRange(int first, int last, int value);
    void ToggleSelectedRange(int first, int last);
    // First and last selected character numbers (1-based); false without.
    bool GetSelectedSpan(int& first, int& last) const;
    bool SelectionHasNonBold() const;
    bool SelectionHasNonItalic() const;
    bool SelectionHasNonUnderlined() const;

    // The layout box of character index (clamped); zero when empty.
    CaptionBox GetCharacterBox(int index) const;
    // Widest line of the last layout (characters with equal tops).
    int GetWidestLine() const;
    // Caret position one line up or down from point, by the boxes.
    int MoveUp(int position, QPoint point) const;
    int MoveDown(int position, QPoint point) const;
    // Selection rectangles, one per run on a line.
    void CollectSelectionRects(std::vector<CaptionBox>& out) const;
    // The list layout from the running y inside r, with the list's word
    // wrap; the paragraph's height is added to height.  An empty paragraph
    // is as high as "A" in font.
    void MeasureForList(int runningY, int& height, const TRect& r, const QFont& font);

    TRect box; // set by the layout
};
using ParagraphPtr = std::shared_ptr<CParagraphInfo>;

class CCaptionInfo : public CCaptionContainer {
public:
    // Each paragraph's text followed by "\r\n"; "" without paragraphs.
    QString GetText() const;
    // Rebuilds the content from plain text: one paragraph per line, lines
    // ending at "\r\n", "\n" or "\r"; a last line without an ending is
    // kept.  An empty text changes nothing.
    void SetText(const QString& text);
    // kind 0 bold, 1 italic, 2 underline over the global positions
    // first..last (1-based, inclusive, across paragraphs).  A run is cut to
    // the characters there are; a reversed run or another kind changes
    // nothing.
    void ApplyAttributeRun(int kind, int first, int last);
    void GetBoldPositions(std::vector<int>& out) const;
    void GetItalicPositions(std::vector<int>& out) const;
    void GetUnderlinePositions(std::vector<int>& out) const;
    QString GetSelectedText() const override;
    // Paragraphs deep-copied with caret place; nothing comes across selected.
    void CopyFrom(const CCaptionBase& source) override;
    void SetScale(float s) override;

    int GetParagraphCount() const { return GetChildCount(); }
    int GetCharacterCount() const;
    int GetCurrentParagraph() const { return currentParagraph; }
    int GetCaretPosition() const { return caretPosition; }
    CaptionPlace GetCurrentPlace() const { return {currentParagraph, caretPosition}; }
    CTCaption* GetOwner() const { return owner; }
    std::vector<ParagraphPtr> Paragraphs() const;
    // 1-based; null outside the caption.
    CParagraphInfo* ParagraphAt(int number) const;
    CParagraphInfo* CurrentParagraph() const { return ParagraphAt(currentParagraph); }

    // Typing and structure.  Characters are UTF-16 code units; the caret
    // never stops inside a surrogate pair and deletions take both halves.
    void InsertCharacter(const CCharacterInfo& model);
    void InsertParagraphBreak();
    void Backspace();
    bool CanDeleteForward() const;
    void DeleteForward();
    // Character numbers, inclusive, from (p1, i1) to (p2, i2).
    void DeleteRange(int p1, int i1, int p2, int i2);
    void DeleteSelection();

    // Selection between two caret places, the earlier paragraph first.
    void SelectRange(int p1, int c1, int p2, int c2, int value);
    void ToggleSelection(int p1, int c1, int p2, int c2);
    int FirstSelectedParagraph() const;
    int FirstSelectedCharacter() const;
    int LastSelectedParagraph() const;
    int LastSelectedCharacter() const;
    int IsCharacterSelected(int paragraph, int index) const;
    bool SelectionHasNonBold() const;
    bool SelectionHasNonItalic() const;
    bool SelectionHasNonUnderlined() const;

    // Caret.
    void SetCaret(int paragraph, int position);
    void PlaceCaretAt(QPoint point);
    void MoveLeft();
    void MoveRight();
    void MoveUp(QPoint point);
    void MoveDown(QPoint point);
    void MoveLineHome(QPoint point);
    void MoveLineEnd(QPoint point);
    void MoveWordLeft();
    void MoveWordRight();
    void MoveParagraph(bool up);
    void MoveToStart();
    CaptionPlace GetEndPlace() const;
    void MoveToEnd();
    bool IsEndPlace(int paragraph, int position) const;
    bool IsSpaceBeforeCaret() const;
    bool HasCharacterBeforeCaret() const;
    int GetBoldBeforeCaret() const;
    int GetItalicBeforeCaret() const;
    int GetUnderlineBeforeCaret() const;
    void SetTypingBold(int v) { typingBold = v; }
    void SetTypingItalic(int v) { typingItalic = v; }

    // Geometry of the last layout (layout coordinates, editor pixels).
    CaptionHit HitTest(QPoint point) const;
    QPoint GetCaretPoint(const TRect& r) const;
    TRect GetCaretRect() const;
    int EmptyLineCaretX(const TRect& r) const;
    int GetContentBottom() const;
    int GetWidestLine() const;
    void GetSelectionRects(std::vector<CaptionBox>& out) const;
    // The caption list's layout of the whole caption; its height is added
    // to height.  font: the list's font, for empty paragraphs.
    void MeasureForList(int& height, const TRect& r, const QFont& font);

    int anchorParagraph = -1;
    int anchorPosition = -1;
    int currentParagraph = 0;
    int caretPosition = 1;
    float scale = 1.0f;
    int typingBold = 0, typingItalic = 0, typingUnderline = 0;
    int styleBold = 0, styleItalic = 0, styleUnderline = 0;
    CTCaption* owner = nullptr; // the element holding this caption; not owning
    // The alignment preset the last layout used; the hit test and the
    // empty-line caret follow it.
    int layoutPreset = 2;

private:
    void collect(int CCharacterInfo::*flag, std::vector<int>& out) const;
    template <typename Apply>
    void forSelectionRange(int p1, int c1, int p2, int c2, Apply apply);
    // Moves a position that stands between the halves of a surrogate pair
    // by one in the given direction.
    int keepPairs(int paragraph, int position, int direction) const;
};
using CaptionInfoPtr = std::shared_ptr<CCaptionInfo>;

// The word wrap of both caption layouts, once character k of p has gone to
// a new line: true when the line starts again with the word after the last
// space (k is set back to it; the caller puts the pen at the line start).
// A character after a space, or a word with no space before it on the
// line, stays where it wrapped.
bool WrapWordFromLastSpace(const CParagraphInfo& p, int& k, int lastSpace, bool& spaceSeen);

// Consecutive positions joined into (first, last) runs, in list order.
std::vector<std::pair<int, int>> BuildStyleRuns(const std::vector<int>& positions);
