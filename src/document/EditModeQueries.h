#pragma once

#include "model/CTDocument.h"

// Which caption or text element is being edited, and moving caption
// editing along with the playhead.  The text and caption windows, the
// canvas and the timeline window ask these.
namespace EditModeQueries {

// The one selected text element when it is in edit mode.  With several
// selected, all of them leave edit mode and there is none.
std::shared_ptr<CTElement> GetEditingTextElement(CTDocument& doc);
// The first enabled caption, tracks and elements in order, that begins at
// or before t and ends after it (1e-6 apart); with editingOnly it must also
// be selected and in edit mode.
std::shared_ptr<CTElement> CaptionAtTime(const CTDocument& doc, double t, bool editingOnly);
// The first caption or text element in edit mode.
std::shared_ptr<CTElement> GetElementInEditMode(const CTDocument& doc);
// Every caption leaves edit mode and the one under the playhead enters it;
// the area to repaint (the old editing element's and the new caption's).
TRect MoveCaptionEditToPlayhead(CTDocument& doc);
// Every other caption leaves edit mode and this one, selected, enters it,
// so that the caption pane takes it up again whenever its editing ended
// before; the area to repaint. Nothing for a disabled caption.
TRect StartCaptionEdit(CTDocument& doc, const ElementPtr& caption);
// The selected pictures and videos mark the animation whose end the
// playhead has reached.
void LayoutAnimationMarkers(CTDocument& doc);
// The area the animation bars of the selected pictures and videos cover
// (bars not laid out add nothing).
TRect GetSelectedAnimationBarsRect(const CTDocument& doc);

} // namespace EditModeQueries
