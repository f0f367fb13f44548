#pragma once

#include "platform/Colorref.h"

#include <QProgressBar>

// The progress bar with rounded ends of the loading dialog and the main
// window; the owner sets range and value as on any progress bar.
class CMoRoundProgress : public QProgressBar {
    Q_OBJECT
public:
    explicit CMoRoundProgress(QWidget* parent = nullptr);

    // The filled width for the current value and a client width.
    int FilledWidth(int clientWidth) const;

    platform::COLORREF m_crTrack = 0x4C453B;
    platform::COLORREF m_crBar = 0xBD732F;
    platform::COLORREF m_crBack = 0x2B251E;

protected:
    void paintEvent(QPaintEvent* event) override;
};
