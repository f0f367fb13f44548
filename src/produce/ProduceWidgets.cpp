/*
 * Builds and styles the controls that the produce windows share, and tells which keys belong to
 * the wizard.
 */
#include "produce/ProduceWidgets.h"

#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoFlatEdit.h"

#include <QKeyEvent>
#include <QPushButton>

QPushButton* MakeProduceButton(const QString& label, QWidget* parent)
{
    // The parent owns the button; with a null parent the caller does.
    auto* b = new QPushButton(label, parent);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #3b454c; border: 1px solid #495a69; }"
                                    "QPushButton:hover { background: #46525a; }"
                                    "QPushButton:disabled { color: #7d8a94; }"));
    return b;
}

CMoComboBox* MakeProduceCombo(QWidget* parent)
{
    auto* combo = new CMoComboBox(parent);
    combo->SetEditReadOnly();
    return combo;
}

void StyleProduceEdit(QWidget* edit)
{
    // The real class name becomes the style sheet's selector, so the rules reach this kind of
    // widget and not unrelated child widgets.
    const QString name = QString::fromLatin1(edit->metaObject()->className());
    const auto css = [](platform::COLORREF c) { return platform::colorFromColorref(c).name(); };
    // One arg() call fills all six places in a single pass; %1 and %5 are each used more than
    // once.
    edit->setStyleSheet(QStringLiteral("%1 { color: %2; background: %3; border: 1px solid %4; "
                                       "selection-background-color: %5; }"
                                       "%1:focus { border-color: %5; }"
                                       "%1:disabled { color: %6; }")
                            .arg(name, css(CMoFlatEdit::kTextColor), css(CMoFlatEdit::kBackColor),
                                 css(CMoFlatEdit::kBorderColor), css(CMoFlatEdit::kFocusBorderColor),
                                 css(CMoFlatEdit::kGrayTextColor)));
}

bool IsWizardKey(const QKeyEvent* event)
{
    const int key = event->key();
    // Qt reports the main key as Return and the keypad's as Enter, so both are tested.
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}
