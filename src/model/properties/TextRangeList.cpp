/*
 * Keeps character ranges in step with text edits, working on the caller's list in place. Cut
 * pieces are gathered apart and appended after the loop, because growing the vector while walking
 * it would invalidate the iterators. The list can therefore end up out of order; DeleteRange
 * chains removal, shift, sort and merge to restore it.
 */
#include "model/properties/TextRangeList.h"

#include <algorithm>

void ShiftRanges(TextRange range, TextRangeList& list, bool insert)
{
    const std::int32_t s = range.startIndex;
    const std::int32_t e = range.endIndex;
    const std::int32_t n = e - s + 1;
    if (n <= 0)
        return;
    if (!insert) {
        // Ranges that overlap the gap are left alone here, which is why DeleteRange removes them
        // first.
        for (TextRange& r : list)
            if (r.startIndex > e) {
                r.startIndex -= n;
                r.endIndex -= n;
            }
        return;
    }
    TextRangeList pieces;
    for (TextRange& r : list) {
        if (r.startIndex >= s) {
            r.startIndex += n;
            r.endIndex += n;
        } else if (s <= r.endIndex) {
            // Inserting 3-4 into 1-5 leaves 1-2 and adds 5-7, so the new characters belong to
            // neither piece.
            pieces.push_back({s + n, r.endIndex + n});
            r.endIndex = s - 1;
        }
    }
    list.insert(list.end(), pieces.begin(), pieces.end());
}

void AddRange(TextRange range, TextRangeList& list)
{
    const std::int32_t s = range.startIndex;
    const std::int32_t e = range.endIndex;
    for (TextRange& r : list) {
        // The one-character margin lets 3-5 join 0-2 into 0-5; the return leaves later ranges as
        // they are, even ones the grown range now touches.
        if (s <= r.endIndex + 1 && e >= r.startIndex - 1) {
            r.startIndex = std::min(r.startIndex, s);
            r.endIndex = std::max(r.endIndex, e);
            return;
        }
    }
    list.push_back(range);
}

void RemoveRange(TextRange range, TextRangeList& list)
{
    const std::int32_t s = range.startIndex;
    const std::int32_t e = range.endIndex;
    TextRangeList pieces;
    // The write position never passes the read position, so compacting in place loses nothing.
    auto kept = list.begin();
    for (const TextRange& r : list) {
        if (r.endIndex < s || r.startIndex > e) {
            *kept++ = r;
            continue;
        }
        if (r.startIndex < s)
            pieces.push_back({r.startIndex, s - 1});
        if (r.endIndex > e)
            pieces.push_back({e + 1, r.endIndex});
    }
    list.erase(kept, list.end());
    list.insert(list.end(), pieces.begin(), pieces.end());
}

void DeleteRange(TextRange range, TextRangeList& list)
{
    RemoveRange(range, list);
    ShiftRanges(range, list, false);
    SortRanges(list);
    MergeAdjacentRanges(list);
}

void MergeAdjacentRanges(TextRangeList& list)
{
    // begin() + 1 is not valid on an empty list.
    if (list.empty())
        return;
    auto current = list.begin();
    for (auto next = current + 1; next != list.end(); ++next) {
        if (next->startIndex == current->endIndex + 1)
            current->endIndex = next->endIndex;
        else
            *++current = *next;
    }
    list.erase(current + 1, list.end());
}

void SortRanges(TextRangeList& list)
{
    std::sort(list.begin(), list.end(),
              [](const TextRange& a, const TextRange& b) { return a.startIndex < b.startIndex; });
}

bool RangesContain(const TextRangeList& list, std::int32_t index)
{
    return std::any_of(list.begin(), list.end(),
                       [index](const TextRange& r) { return r.startIndex <= index && index <= r.endIndex; });
}

void ClampRanges(TextRangeList& list, std::int32_t length)
{
    auto kept = list.begin();
    for (TextRange r : list) {
        // With length 10, 8-15 becomes 8-9, and 12-14 becomes 12-9, which is dropped; length 0
        // drops everything.
        r.startIndex = std::max(r.startIndex, 0);
        r.endIndex = std::min(r.endIndex, length - 1);
        if (r.startIndex <= r.endIndex)
            *kept++ = r;
    }
    list.erase(kept, list.end());
}
