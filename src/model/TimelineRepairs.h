#pragma once

class CTDocument;

// Elements of a damaged project that overlap on their track (the editor
// never makes such a track) each move to a new track right below it, in
// the same times, so nothing is lost and every track is a plain sequence
// again.  Returns the number of elements moved.
int SeparateOverlappingElements(CTDocument& document);
