#pragma once

#include <functional>
#include <vector>

class CPropertySubWnd;
class CPropertyWnd;

// How the pane makes one of its panels: the type it edits, its window id,
// the panel itself and its height once made.
struct PanelRecipe {
    int typeId;
    int controlId;
    std::function<CPropertySubWnd*(CPropertyWnd* pane)> make;
    std::function<int(CPropertySubWnd* panel)> height;
};

// Every panel of the pane in creation order (the order FindPanel searches).
const std::vector<PanelRecipe>& PanelRecipes();
