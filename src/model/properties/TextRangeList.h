#pragma once

#include <cstdint>
#include <vector>

// A run of characters, both ends included, in UTF-16 positions of the text.
struct TextRange {
    std::int32_t startIndex = 0;
    std::int32_t endIndex = 0;
    bool operator==(const TextRange&) const = default;
};
// A set of characters kept as ranges; order means nothing unless a sort
// and merge have just run, and ranges may overlap after some edits.
using TextRangeList = std::vector<TextRange>;

// insert: makes room for the range's characters at its start (a range that
// straddles the point is cut and its second piece appended); otherwise
// closes the gap after the range's end.
void ShiftRanges(TextRange range, TextRangeList& list, bool insert);
// Grows the first range the new one overlaps or touches, else appends it.
void AddRange(TextRange range, TextRangeList& list);
// Takes the range's characters out; the pieces of cut ranges are appended
// in the order found.
void RemoveRange(TextRange range, TextRangeList& list);
// The characters are gone from the text: removed, later ranges moved left,
// then sorted and merged.
void DeleteRange(TextRange range, TextRangeList& list);
// Joins neighbours of a sorted list that touch; overlaps stay.
void MergeAdjacentRanges(TextRangeList& list);
void SortRanges(TextRangeList& list);
// Whether a character lies in any range of the list.
bool RangesContain(const TextRangeList& list, std::int32_t index);
// Every range cut to [0, length - 1]; empty and reversed ones go, so an
// untrusted list can be handed to the layout.
void ClampRanges(TextRangeList& list, std::int32_t length);
