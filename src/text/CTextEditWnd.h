#pragma once

#include "model/properties/CTextProperty.h"
#include "model/properties/CTextStyleData.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <cstdint>
#include <memory>

class CTText;
class QTextLayout;

// The text box of the text pane: the characters of one text element as
// plain white "Arial" of one size, wrapped at the box's width, with a caret
// and a selection.  Every change of the characters is one content edit
// through the history; restyles of the selected characters change the
// element's style and record one command each.  The canvas shows the
// styles; the box never does.
class CTextEditWnd : public QWidget {
public:
    explicit CTextEditWnd(QWidget* parent = nullptr);
    ~CTextEditWnd() override;

    // The element to edit: laid out, caret after its last character, focus
    // taken.  Live colour and size snapshots of another element are dropped.
    void BindElement(const std::shared_ptr<CTText>& element);
    std::shared_ptr<CTText> GetElement() const { return element_; }
    // Notification 6: the box's own edits only announce the format; others
    // (undo, redo) reload the text and take the selection.
    void OnTextContentChanged(int anchor, int active, const void* originator);
    // The format at the caret (or over the selection) of the given style.
    void RefreshCurrentFormat(const CTextStyleData& style);
    std::shared_ptr<CTextStyleData> GetBaseStyle() const;
    std::shared_ptr<CTextStyleData> GetStyleAtPlayhead() const;

    int CaretIndex() const { return caretIndex_; }
    int AnchorIndex() const { return anchorIndex_; }
    int ActiveIndex() const { return activeIndex_; }
    int SelectionStart() const { return std::min(anchorIndex_, activeIndex_); }
    int SelectionEnd() const { return std::max(anchorIndex_, activeIndex_); }
    bool HasSelection() const { return anchorIndex_ != activeIndex_; }
    bool IsOverwrite() const { return overwrite_ != 0; }
    bool IsCaretVisible() const { return caretVisible_ != 0; }
    // Puts the caret and both selection ends (clamped to the text).
    void Select(int caret, int anchor, int active);
    // The pane's scroll position, in pixels.
    void SetScrollOffset(int offset);
    int ScrollOffset() const { return scrollOffset_; }

    QString CurrentFontName() const { return currentFontName_; }
    std::uint32_t CurrentColor() const { return currentColor_; }
    int CurrentFontSize() const { return currentFontSize_; }
    int CurrentBold() const { return currentBold_; }
    int CurrentItalic() const { return currentItalic_; }
    int CurrentUnderline() const { return currentUnderline_; }
    int CurrentStrikethrough() const { return currentStrikethrough_; }

    // Restyles of the selection; with nothing selected they set the format
    // of the next typed characters.
    void SetSelectionFontName(const QString& family);
    void SetSelectionBold(int flag);
    void SetSelectionItalic(int flag);
    void SetSelectionUnderline(int flag);
    void SetSelectionStrikethrough(int flag);
    // Live (final 0) changes the element only; final records one command
    // from the state before the first live change.
    void SetSelectionColor(std::uint32_t color, int final);
    void SetSelectionFontSize(int size, int final);
    // Each character of [first, last] keeps its own size plus delta, in 1..500.
    void StepSelectionFontSize(int first, int last, int delta);
    void SetAlignment(int alignment);
    void SetPosition(int position);
    void SetDirection(int horizontal);
    int GetDisplayFontSize() const;
    // The element's frame after a change of its measured size.
    void FitTextFrame();

    // The text laid out in the box (for the pane's scroll range and tests).
    const QTextLayout* Layout() const { return layout_.get(); }
    // Position at a point of the box, and whether the point is on the text.
    int HitTestPoint(QPointF point, bool* inside = nullptr) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    using Edit = std::function<void(CTextStyleData&)>;

    int length() const;
    QString baseContent() const;
    double playheadTime() const;
    void rebuildLayout(const QString& text);
    void afterCaretMove();
    // length: of the text being edited, when it is not yet the element's.
    void formOverwriteBlock(int length = -1);
    void requestScroll(int position, int top);
    void sendFormatChanged();
    void setAll(int q);
    void startCaret();
    // One content edit on a copy of the style at the playhead.
    void contentEdit(int kind, const Edit& edit);
    void insertStyledText(CTextStyleData& style, const QString& text);
    void deleteStyledText(CTextStyleData& style, int start, int count);
    void typeText(const QString& text);
    void backspace();
    void deleteForward();
    void wordBackspace();
    void wordDelete();
    void copySelection() const;
    void cut();
    void paste();
    int moveCharacter(int p, bool right) const;
    int moveLine(int p, bool up) const;
    void lineBounds(int p, int* start, int* end, int* index) const;
    void lineMoveEnding();
    // Table by table, as the modifiers allow; true when the key was taken.
    bool ctrlShiftKey(int key);
    bool ctrlKey(int key, bool* fallThrough);
    bool shiftKey(int key);
    bool plainKey(int key);
    void setFlag(TextRangeList CTextStyleData::*list, int* current, int flag);
    void sizeReset(CTextStyleData& style) const;
    void sizeFit(CTextProperty& p) const;
    std::shared_ptr<CTextProperty> propertyAtPlayhead() const;
    std::shared_ptr<CTextProperty> copyForController(const CTextProperty& from) const;
    void dropStaleSnapshots();

    std::shared_ptr<CTText> element_;
    std::unique_ptr<QTextLayout> layout_;
    QTimer blink_;
    int mouseTracking_ = 0;
    int caretIndex_ = 0;
    int anchorIndex_ = -1;
    int activeIndex_ = -1;
    int caretVisible_ = 0;
    int blinkOn_ = 0;
    int mouseSelecting_ = 0;
    int ignoreNextButtonUp_ = 0;
    int overwrite_ = 0;
    int scrollOffset_ = 0;
    std::shared_ptr<CTextStyleData> colorSnapshot_;
    std::shared_ptr<CTextProperty> sizeOriginal_;
    // Where a snapshot was taken: another selection drops it.
    int snapshotStart_ = 0, snapshotEnd_ = 0;
    QString currentFontName_ = QStringLiteral("Arial");
    std::uint32_t currentColor_ = 0x00FFFFFF;
    int currentFontSize_ = 210;
    int currentBold_ = 0, currentItalic_ = 0, currentUnderline_ = 0, currentStrikethrough_ = 0;
};
