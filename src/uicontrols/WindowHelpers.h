#pragma once

#include <QIcon>
#include <QString>

class QWidget;

// Centres a window over its parent (or the given window), or over the
// screen when there is none or it is minimised; never off the screen.
void CenterWindowOver(QWidget* window, QWidget* parent = nullptr);

// Sets the window flags within the mask to those of bits.
bool SetWindowStyleBits(QWidget* window, Qt::WindowFlags mask, Qt::WindowFlags bits);

// The icon the desktop shows for a file, or a null icon.
QIcon ExtractFileIcon(const QString& file);
