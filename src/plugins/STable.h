#pragma once

#include "core/Table.h"

#include <vector>

// A table of plug-ins kept sorted by PlugIn::SortsBefore as items are
// inserted; an equal item keeps its place ahead of the newcomer.
template <typename T>
class STable : public Table<T> {
public:
    STable() = default;
    explicit STable(bool owns) { this->SetOwns(owns); }

    // Returns the new item's final index (-1 for a null item).
    int Insert(T* item)
    {
        if (!item)
            return -1;
        std::vector<T*> items;
        items.reserve(size_t(this->Count()) + 1);
        for (int i = 0; i < this->Count(); ++i)
            items.push_back(this->At(i));
        int index = int(items.size());
        items.push_back(item);
        while (index > 0 && T::SortsBefore(items[size_t(index)], items[size_t(index - 1)])) {
            std::swap(items[size_t(index)], items[size_t(index - 1)]);
            --index;
        }
        // Table has no slot writes, so the order is rebuilt without letting
        // it delete anything meanwhile.
        const bool owns = this->Owns();
        this->SetOwns(false);
        this->RemoveAll();
        for (T* p : items)
            this->Add(p);
        this->SetOwns(owns);
        return index;
    }
};
