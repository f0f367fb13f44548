#pragma once

#include <map>

// The category last chosen to filter each tab of the behavior library
// (tabs 0 to 2; category 0 shows every item).
class BehaviorCategoryFilters {
public:
    BehaviorCategoryFilters() : categories_{{0, 0}, {1, 0}, {2, 0}} {}
    int Get(int tab) const
    {
        const auto it = categories_.find(tab);
        return it == categories_.end() ? 0 : it->second;
    }
    void Set(int tab, int category) { categories_[tab] = category; }

private:
    std::map<int, int> categories_;
};
