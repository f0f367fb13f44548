#include "produce/ProduceWidgets.h"

#include <QKeyEvent>
#include <QPushButton>

QPushButton* MakeProduceButton(const QString& label, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #3b454c; border: 1px solid #495a69; }"
                                    "QPushButton:hover { background: #46525a; }"
                                    "QPushButton:disabled { color: #7d8a94; }"));
    return b;
}

bool IsWizardKey(const QKeyEvent* event)
{
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}
