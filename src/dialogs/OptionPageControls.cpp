#include "dialogs/OptionPageControls.h"

#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/DarkDialogPalette.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>

#include <algorithm>
#include <climits>

namespace {

QString controlStyle()
{
    return DarkDialogPalette::PushButtonStyle() + DarkDialogPalette::CheckBoxStyle();
}

} // namespace

QCheckBox* MakeOptionCheck(QWidget* parent, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setStyleSheet(controlStyle());
    return box;
}

QPushButton* MakeOptionButton(QWidget* parent, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(controlStyle());
    button->setAutoDefault(true);
    return button;
}

CMoStatic* MakeOptionLabel(QWidget* parent, const QString& text)
{
    auto* label = new CMoStatic(parent);
    label->SetBackColor(CColorScheme::DialogBack());
    label->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    label->SetFont(&CSkinResources::FontTahoma13());
    label->SetText(text);
    return label;
}

CMoGroupBox* MakeOptionGroup(QWidget* parent, const QString& title)
{
    auto* group = new CMoGroupBox(parent);
    group->SetTitle(title, 0x695A49, CColorScheme::DialogText());
    return group;
}

int ReadDecimal(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    return int(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

bool IsEnterKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool FilterNumberEditEvent(QEvent* event, const std::function<void()>& commit)
{
    if (event->type() == QEvent::FocusOut) {
        commit();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsEnterKey(key)) {
        commit();
        return true;
    }
    const QString typed = key->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
        const QChar c = typed.at(0);
        return c < u'0' || c > u'9';
    }
    return false;
}

int NeededWidth(const QWidget* control)
{
    if (const auto* combo = qobject_cast<const CMoComboBox*>(control))
        return combo->WidthForItems();
    if (const auto* label = qobject_cast<const CMoStatic*>(control))
        return label->GetText().isEmpty() ? 0 : label->TextSize().width();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        const QMargins m = edit->textMargins();
        // The text, the frame and the edit's own side margins.
        return edit->fontMetrics().horizontalAdvance(edit->text()) + m.left() + m.right() + 10;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    return 0;
}

void WidenToContent(QWidget* control, int rightLimit)
{
    const int needed = NeededWidth(control);
    const QRect g = control->geometry();
    const int width = std::min(std::max(g.width(), needed), std::max(rightLimit - g.x(), g.width()));
    if (width != g.width())
        control->setGeometry(g.x(), g.y(), width, g.height());
}
