#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A caption's content: paragraphs of characters, each character with its
// own bold, italic and underline flags.  Positions are 1-based.
class CCaptionBase {
public:
    virtual ~CCaptionBase() = default;

    virtual void SetSelected(int flag) = 0;
    virtual void SetBold(int flag) = 0;
    virtual void SetItalic(int flag) = 0;
    virtual void SetUnderline(int flag) = 0;
    virtual QString GetContentText() const = 0;
    virtual QString GetSelectedText() const { return QString(); }
    // Replaces this node's content by a deep copy of a node of the same
    // class; a node of another class changes nothing.
    virtual void CopyFrom(const CCaptionBase& source) = 0;
    virtual int IsContainer() const { return 0; }
    virtual int IsSelected() const { return 0; }
    virtual int HasCharacters() const { return 1; }
    virtual int HasSelection() const { return 0; }

    // Every character's text without line breaks.
    QString GetConcatenatedText() const { return GetContentText(); }
};
using CaptionNodePtr = std::shared_ptr<CCaptionBase>;

class CCharacterInfo : public CCaptionBase {
public:
    void SetSelected(int flag) override { selected = flag ? 1 : 0; }
    void SetBold(int flag) override { bold = flag ? 1 : 0; }
    void SetItalic(int flag) override { italic = flag ? 1 : 0; }
    void SetUnderline(int flag) override { underline = flag ? 1 : 0; }
    QString GetContentText() const override { return text; }
    // The style and the character; selection, fit and dimming stay.
    void CopyFrom(const CCaptionBase& source) override;
    int IsSelected() const override { return selected; }

    int bold = 0, italic = 0, underline = 0, styleFlag = 0, selected = 0, fits = 1, dimmed = 0;
    QString styleFace;
    std::uint32_t styleColor = 0x00FFFFFF;
    int styleSize = 14;
    QString text; // one UTF-16 code unit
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
    QString GetContentText() const override;
    int IsContainer() const override { return 1; }
    int HasCharacters() const override;
    int HasSelection() const override;

    const std::vector<CaptionNodePtr>& Children() const { return children_; }
    int GetChildCount() const { return int(children_.size()); }
    // pos is 1-based; beyond the count appends.
    void Insert(int pos, CaptionNodePtr child);
    void RemoveAt(int index);

protected:
    template <typename Apply>
    void forStyle(Apply apply);

    std::vector<CaptionNodePtr> children_;
};

class CParagraphInfo : public CCaptionContainer {
public:
    QString GetSelectedText() const override;
    void CopyFrom(const CCaptionBase& source) override;
    std::vector<CharacterPtr> Characters() const;
    void DeleteSelected();
};
using ParagraphPtr = std::shared_ptr<CParagraphInfo>;

class CCaptionInfo : public CCaptionContainer {
public:
    // Each paragraph's text followed by "\r\n"; "" without paragraphs.
    QString GetText() const;
    // Rebuilds the content from text as GetText writes it (one paragraph
    // per "\n", each ending at its "\r"); an empty text changes nothing.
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
    void DeleteSelection();
    // Paragraphs deep-copied with caret place; nothing comes across selected.
    void CopyFrom(const CCaptionBase& source) override;

    int GetParagraphCount() const { return GetChildCount(); }
    int GetCharacterCount() const;
    int GetCurrentParagraph() const { return currentParagraph; }
    int GetCaretPosition() const { return caretPosition; }
    std::vector<ParagraphPtr> Paragraphs() const;

    int anchorParagraph = -1;
    int anchorPosition = -1;
    int currentParagraph = 0;
    int caretPosition = 1;
    float scale = 1.0f;
    int typingBold = 0, typingItalic = 0, typingUnderline = 0;
    int styleBold = 0, styleItalic = 0, styleUnderline = 0;

private:
    void collect(int CCharacterInfo::*flag, std::vector<int>& out) const;
};
using CaptionInfoPtr = std::shared_ptr<CCaptionInfo>;

// Consecutive positions joined into (first, last) runs, in list order.
std::vector<std::pair<int, int>> BuildStyleRuns(const std::vector<int>& positions);
