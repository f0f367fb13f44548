#pragma once

#include "model/elements/CTCaption.h"
#include "text/CCaptionLayout.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class CTDocument;
class CMoScrollControl;

// The in-place editor of one caption: it lays the caption out at the
// scale of its width against the canvas, so the text wraps and sizes as on
// the frame, keeps caret and selection in step with keys and mouse, and
// records every change of the text as one edit through the document.
class CCaptionEditWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScrollBarWidth = 17;
    static constexpr int kScrollLine = 20;

    // The document shown now; the main window's changes with each project.
    using DocumentSource = std::function<std::shared_ptr<CTDocument>()>;

    explicit CCaptionEditWnd(DocumentSource document, QWidget* parent = nullptr);
    CCaptionEditWnd(const std::shared_ptr<CTDocument>& document, QWidget* parent = nullptr);
    ~CCaptionEditWnd() override;

    void StartEdit(const std::shared_ptr<CTCaption>& caption, bool focus);
    // Lays out, computes the caret point and reports an over-height text.
    void Relayout();
    void ScrollToCaret();
    void SetScrollOffset(int position);
    int GetCaretHeight();
    // Bold (0), italic (1) or underline (2) set (1) or cleared (0) on the
    // selected characters, recorded as one step.
    void ApplyCharacterStyle(int kind, int value);
    // Caret shown afresh at its point, as after a relayout from outside.
    void ResetCaret();

    const CaptionInfoPtr& Caption() const { return caption_; }
    const std::shared_ptr<CTCaption>& CaptionElement() const { return element_; }
    QPoint CaretPoint() const { return {caretX_, caretY_}; }
    int ScrollOffset() const { return scrollOffset_; }
    bool OverwriteMode() const { return overwriteMode_; }
    bool CaretShown() const { return caretShown_; }
    bool ScrollBarVisible() const;
    CCaptionLayout& Layout() { return layout_; }
    QSize Canvas() const;

signals:
    // The text grew taller than the caption box (1) or fits again (0).
    void captionOverHeight(int over);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool ctrlShiftKey(int key);
    bool ctrlKey(int key);
    bool shiftKey(int key);
    bool plainKey(int key);
    void typeCharacter(char16_t code);
    void typeText(const QString& text);
    // Runs change between a before and an after copy of the caption and
    // records it with kind, unless it changed nothing.
    void edit(int kind, const std::function<bool()>& change);
    void refresh();
    void selectUnderCaret();
    void collapse();
    void copy();
    void paste();
    void onScroll(int code, int position);
    void showCaret(bool shown);
    void lineMoveDone();
    TRect layoutRect() const;
    void changeFontSize(int step);
    // Selects from the caret to the start or the end of the caption.
    void selectToEdge(bool toStart);
    // Ctrl+Backspace and Ctrl+Delete: the word before or after the caret.
    void deleteWord(bool backward);
    void setAlignment(int preset);
    CaptionPlace place() const { return caption_->GetCurrentPlace(); }
    void toggleBetween(CaptionPlace a, CaptionPlace b);

    std::shared_ptr<CTDocument> document() const { return documentSource_ ? documentSource_() : nullptr; }

    DocumentSource documentSource_;
    std::shared_ptr<CTCaption> element_;
    CaptionInfoPtr caption_;
    CCaptionLayout layout_;
    CMoScrollControl* scrollBar_ = nullptr;
    QTimer blink_;
    bool blinkOn_ = true;
    int caretX_ = 0, caretY_ = 0;
    int caretHeight_ = 0;
    bool mouseSelecting_ = false;
    bool caretShown_ = false;
    bool overwriteMode_ = false;
    int scrollOffset_ = 0;
};
