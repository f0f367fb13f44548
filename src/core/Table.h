#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// A growable table of pointers that may own its items.  It starts with room
// for 32 entries and grows by 64; when it owns its items they go to the
// deleter on RemoveAll and destruction.
template <typename T>
class Table {
public:
    using Deleter = std::function<void(T*)>;

    Table() { RemoveAll(); }
    virtual ~Table() { FreeItems(); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void Add(T* item)
    {
        if (!item)
            return;
        if (count_ == int(items_.size())) {
            std::vector<T*> grown(items_.size() + size_t(growthStep_), nullptr);
            std::copy(items_.begin(), items_.end(), grown.begin());
            items_.swap(grown);
        }
        items_[size_t(count_++)] = item;
    }

    void RemoveAll()
    {
        FreeItems();
        items_.assign(32, nullptr);
        count_ = 0;
        growthStep_ = 64;
    }

    int Count() const { return count_; }
    int Capacity() const { return int(items_.size()); }
    T* At(int index) const { return index >= 0 && index < count_ ? items_[size_t(index)] : nullptr; }

    bool Owns() const { return owns_; }
    void SetOwns(bool owns) { owns_ = owns; }
    void SetDeleter(Deleter deleter) { deleter_ = std::move(deleter); }

private:
    void FreeItems()
    {
        if (owns_)
            for (int i = 0; i < count_; ++i)
                deleter_(items_[size_t(i)]);
        count_ = 0;
    }

    std::vector<T*> items_;
    int count_ = 0;
    int growthStep_ = 64;
    bool owns_ = false;
    Deleter deleter_ = [](T* item) { delete item; };
};
