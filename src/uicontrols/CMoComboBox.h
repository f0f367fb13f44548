#pragma once

#include "platform/Colorref.h"
#include "uicontrols/CComboboxDataManager.h"

#include <QComboBox>
#include <QImage>
#include <QListView>
#include <memory>

struct SkinPicture;
class CMoComboBox;

// The combo's drop-down list: dark owner-drawn rows with optional icons and
// an optional font-sample column, framed in the highlight colour.
class CMoComboBox_ListBox : public QListView {
    Q_OBJECT
public:
    static constexpr platform::COLORREF kFrameColor = 0xD38A36;
    static constexpr platform::COLORREF kTextColor = 0xDFD8CE;
    static constexpr platform::COLORREF kSelectedTextColor = 0xDFD8CE;
    static constexpr platform::COLORREF kBackColor = 0x201A14;
    static constexpr platform::COLORREF kSelectedBackColor = 0x433C33;

    CMoComboBox_ListBox(CMoComboBox* combo, CComboboxDataManager* data);

    void SetItemFont(const QFont& font) { itemFont_ = font; }
    const QFont& itemFont() const { return itemFont_; }
    void SetSampleMode(bool on) { sampleMode_ = on; }
    bool sampleMode() const { return sampleMode_; }
    void SetNameColumnWidth(int width) { nameColumnWidth_ = width; }
    int nameColumnWidth() const { return nameColumnWidth_; }
    CComboboxDataManager* data() const { return data_; }

signals:
    // The right button was released over row index (-1 between rows).
    void rightClicked(int index);

protected:
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    CComboboxDataManager* data_;
    QFont itemFont_;
    bool sampleMode_ = false;
    int nameColumnWidth_ = 0;
};

// The drop-down selector: paints its own face (flat border that lights up
// under the pointer, the current item's text and icon or a prompt, the skin
// arrow), opens a list sized to its widest item, and reports hover, leave
// and right clicks on the list to its parent.
class CMoComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr platform::COLORREF kBackColor = 0x201A14;
    static constexpr platform::COLORREF kTextColor = 0xFFFFFF;
    static constexpr platform::COLORREF kPromptColor = 0x646464;
    static constexpr platform::COLORREF kBorderColor = 0x695A49;
    static constexpr platform::COLORREF kHoverBorderColor = 0xD38A36;

    explicit CMoComboBox(QWidget* parent = nullptr);
    ~CMoComboBox() override;

    void SetArrowImage(const QImage& picture, QSize size, int frameCount, bool framesHorizontal);
    void SetArrowImage(const SkinPicture* picture);
    void SetFont(const QFont& font);
    // The combo then acts as a pure drop-down list (the only form in use).
    void SetEditReadOnly() { setEditable(false); }
    void SetDisabled(bool disabled);
    void SetPromptText(const QString& text);
    void SetSampleMode(bool on);
    void SetItemIconsEnabled(bool on) { data_.SetHasIcons(on); }
    void SetItemIcon(int index, const QIcon& icon) { data_.SetItemIcon(index, icon); }
    void ClearItemData() { data_.Clear(); }
    const CComboboxDataManager& itemData() const { return data_; }
    // In the combo or, while it is open, in its list (screen coordinates).
    bool ContainsPoint(QPoint globalPoint) const;
    // The current item's text as drawn: cut at its end with an ellipsis
    // when the box is narrower than it.
    QString ShownText() const;

    // The width at which the box shows the text in full beside its arrow,
    // and that for its longest item (or prompt).
    int WidthForText(const QString& text) const;
    int WidthForItems() const;
    // The width the list opens with; also applies it.
    int UpdateDroppedWidth();
    int itemHeight() const { return itemHeight_; }
    // The drop-down list's row height (22 scaled unless set).
    void SetItemHeight(int height);
    bool IsHovering() const { return hover_; }
    bool IsArrowHovering() const { return arrowHover_; }
    QRect arrowRect() const { return arrowRect_; }
    CMoComboBox_ListBox* listBox() const { return list_; }

    void showPopup() override;
    void hidePopup() override;

signals:
    void comboHover(CMoComboBox* combo); // queued
    void comboLeave();                   // queued
    void comboItemRClick(int index);     // queued; -1 between rows

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool IsArrowHit(QPoint point) const;
    // Where the current item's text is drawn.
    QRect textRect() const;
    int arrowFrameWidth() const;
    int arrowFrameHeight() const;

    bool hover_ = false;
    bool tracking_ = false;
    bool arrowHover_ = false;
    int itemHeight_;
    QRect arrowRect_;
    QImage arrow_;
    QSize arrowSize_;
    int arrowFrames_ = 1;
    bool arrowHorizontal_ = true;
    bool sampleMode_ = false;
    bool focused_ = false;
    CComboboxDataManager data_;
    CMoComboBox_ListBox* list_; // owned by the combo's popup
};
