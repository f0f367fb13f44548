#include "app/CMontaroFrameLayout.h"

#include "core/CDpiHelper.h"
#include "core/DualRegistryKey.h"
#include "core/COptions.h"

#include <algorithm>

namespace {
const QString kEditHeight = QStringLiteral("EditWndHeight");
const QString kTabTitleWidth = QStringLiteral("TabPageTitleWidth");
} // namespace

CWndLayoutManager& CWndLayoutManager::Instance()
{
    static CWndLayoutManager manager;
    return manager;
}

void CWndLayoutManager::Load()
{
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    Load(key);
    key.Close();
}

void CWndLayoutManager::Save() const
{
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    Save(key);
    key.Close();
}

void CWndLayoutManager::Load(const DualRegistryKey& key)
{
    editHeight = CDpiHelper::ScaleYStep(int(key.QueryDword(kEditHeight, kDefaultEditHeight)));
    tabTitleWidth = CDpiHelper::ScaleXStep(int(key.QueryDword(kTabTitleWidth, kDefaultTabTitleWidth)));
    libraryWidth = CDpiHelper::ScaleXStep(kLibraryContentWidth) + tabTitleWidth;
}

void CWndLayoutManager::Save(DualRegistryKey& key) const
{
    key.SetDword(kEditHeight, std::uint32_t(std::max(0, CDpiHelper::UnscaleYStep(editHeight))));
    key.SetDword(kTabTitleWidth, std::uint32_t(std::max(0, CDpiHelper::UnscaleXStep(tabTitleWidth))));
}

int CWndLayoutManager::GetMaxEditHeight(const QRect& client)
{
    return client.height() - CDpiHelper::ScaleYStep(174) - CDpiHelper::ScaleYStep(254);
}
