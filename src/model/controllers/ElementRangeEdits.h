#pragma once

#include "model/elements/CTElement.h"

// The copy, cut and split rules that image, video, audio and text
// elements share.  Every piece is a clone; with source set, a piece's new
// begin or end also sets its source begin or end to the source position of
// that time (computed from the element before the change).
namespace ElementRangeEdits {
struct Options {
    bool source = false;      // media with a source range
    bool moveCopies = true;   // a copy is moved to its new begin
    bool transitions = true;  // pieces lose the transition at a cut edge
};
ElementPtr CopyRange(const CTElement& element, const TimeRange& range, const Options& options);
void CutRange(const CTElement& element, const TimeRange& range, ElementList& pieces, bool keepSelection,
              const Options& options);
void SplitAt(const CTElement& element, ElementList& pieces, double t, const Options& options);
// begin + the element's conversion of (t - begin) to source time.
double SourcePositionOf(const CTElement& element, double t);
} // namespace ElementRangeEdits
