#pragma once

#include <QString>
#include <memory>

class CCustomTooltipWnd;
class QWidget;

// Why a timeline edit was refused, in the titled warning callout standing
// above the timeline's top edge with its arrow on the playhead's x (in the
// timeline's coordinates).  There is one callout at a time: an earlier one
// is hidden and destroyed first.  Width and height are already scaled.
void ShowPlayheadWarning(std::unique_ptr<CCustomTooltipWnd>& callout, QWidget* timeline, int playheadX,
                         const QString& text, int width, int height);
