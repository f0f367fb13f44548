/*
 * Offers the behaviour presets as a grid that can be filtered and dragged from. loadItems builds
 * one item per preset into items_, sorted by type, and those lists own the items. A change of type
 * rebuilds the category list and then filters through OnCategoryChanged, which puts plain pointers
 * into shown_ and hands the same sequence to the grid. Both therefore borrow from items_ and must
 * be emptied before the items go. startDrag maps a grid position back through shown_ to the preset
 * id the drag carries.
 */
#include "library/CBehaviorLibraryWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "library/CContentPackManager.h"
#include "library/CHoverPreviewWorker.h"
#include "library/CLibraryItemGrid.h"
#include "library/CMoCategorySelectWnd.h"
#include "library/LibraryColors.h"
#include "model/CBehaviorPresetManager.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CModeSwitchBar.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <set>

namespace {

// Longest side in pixels a thumbnail file may have; one pixel more in either direction and the
// picture is refused before decoding.
constexpr int kMaxPictureSide = 8192;

QString behaviorText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("PropertyBehavior"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// The value of a keyframe list at progress p, straight between keyframes
// (the pictures need no easing); the first keyframe's before it, the last
// one's after it.
template <typename Key, typename Value>
float valueAt(const std::vector<Key>& keys, float p, Value Key::*field, float neutral)
{
    // A preset may move without effects or the reverse, so an empty list yields the caller's
    // neutral value.
    if (keys.empty())
        return neutral;
    if (p <= keys.front().keyframe)
        return float(keys.front().*field);
    for (size_t i = 1; i < keys.size(); ++i)
        if (p <= keys[i].keyframe) {
            // The first keyframe at or after p ends the span. With values 0 and 10 at keyframes 0
            // and 0.5, p = 0.25 gives f = 0.5 and the result 5.
            const float a = keys[i - 1].keyframe, b = keys[i].keyframe;
            const float f = b > a ? (p - a) / (b - a) : 1.0f;
            return float(keys[i - 1].*field) + f * (float(keys[i].*field) - float(keys[i - 1].*field));
        }
    return float(keys.back().*field);
}

} // namespace

// Samples the preset at seven evenly spaced points, progress 0 to 1, and paints a box for each, so
// later places cover earlier ones. Position and effects are separate keyframe lists read at the
// same progress.
QImage DrawBehaviorPicture(const CBehaviorData& preset)
{
    const QSize size(240, 140);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x1d, 0x1a, 0x16));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The canvas is the middle half, so movements from beyond its edges show.
    const QRectF canvas(size.width() * 0.25, size.height() * 0.25, size.width() * 0.5, size.height() * 0.5);
    p.setPen(QPen(QColor(0x6b, 0x64, 0x5a), 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(canvas);
    const int steps = 6;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        // Positions are fractions of the canvas: 0.5 is its middle, and values below 0 or above 1
        // land in the margin around it.
        const float x = valueAt(preset.positions, t, &MotionPosition::xpos, 0.5f);
        const float y = valueAt(preset.positions, t, &MotionPosition::ypos, 0.5f);
        const float sx = valueAt(preset.effects, t, &MotionEffect::xscale, 1.0f);
        const float sy = valueAt(preset.effects, t, &MotionEffect::yscale, 1.0f);
        const float angle = valueAt(preset.effects, t, &MotionEffect::zrotate, 0.0f);
        const float opacity = std::clamp(valueAt(preset.effects, t, &MotionEffect::opacity, 100.0f), 0.0f, 100.0f);
        const QPointF centre(canvas.left() + canvas.width() * x, canvas.top() + canvas.height() * y);
        // The canvas is 120 x 70, so a box at scale 1 is 48 x 28. The clamp turns a negative scale
        // into an empty box and stops growth at four times.
        const QSizeF box(canvas.width() * 0.4 * std::clamp(sx, 0.0f, 4.0f), canvas.height() * 0.4 * std::clamp(sy, 0.0f, 4.0f));
        // Earlier places are fainter ghosts; the last one is the frame itself.
        QColor fill(0xe5, 0x73, 0x2d);
        // At full opacity the first ghost has alpha 0.15, the fourth 0.575 and the last 1.0.
        fill.setAlphaF(double(opacity) / 100.0 * (0.15 + 0.85 * double(i) / steps));
        // The box is drawn around the origin so that it turns about its own centre; save and
        // restore keep one step's movement from adding to the next.
        p.save();
        p.translate(centre);
        p.rotate(angle);
        p.fillRect(QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()), fill);
        p.restore();
    }
    return picture;
}

QImage LoadLibraryThumbnail(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    // The size is read from the header first, so a hostile file cannot
    // make the reader allocate a huge picture.
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return {};
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // Small pictures keep their size and are not enlarged; 1920 x 1080 becomes 240 x 135.
    return image.width() > 240 || image.height() > 140
               ? image.scaled(240, 140, Qt::KeepAspectRatio, Qt::SmoothTransformation)
               : image;
}

CBehaviorItem::CBehaviorItem(int id, int c)
    : CMoMiniVideoPreviewCtrl(id, LibraryColors::PreviewAccent::Behavior), presetId(id), category(c)
{
}

CBehaviorLibraryWnd::CBehaviorLibraryWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CTabPageItemBaseWnd(name, parent), services_(services), worker_(std::make_unique<CHoverPreviewWorker>())
{
    // The grid gets a bare pointer to the worker, which the initialiser list has already created
    // and this window owns.
    grid_ = new CLibraryItemGrid(worker_.get(), services_.tip, this);
    grid_->setObjectName(QStringLiteral("CBehaviorLibrarySubWnd"));
    grid_->SetDragHandler([this](int position) { startDrag(position); });
    typeBar_ = new CModeSwitchBar(this, CModeSwitchBar::Underline);
    typeBar_->AddButton(0, behaviorText("IDS_PROPERTY_BEHAVIOR_TYPE_IN", "In"), [this](int id) { OnTypeChanged(id); });
    typeBar_->AddButton(1, behaviorText("IDS_PROPERTY_BEHAVIOR_TYPE_DURING", "During"),
                        [this](int id) { OnTypeChanged(id); });
    typeBar_->AddButton(2, behaviorText("IDS_PROPERTY_BEHAVIOR_TYPE_OUT", "Out"), [this](int id) { OnTypeChanged(id); });
    selector_ = new CMoCategorySelectWnd(this);
    connect(selector_, &CMoCategorySelectWnd::categoryChanged, this, &CBehaviorLibraryWnd::OnCategoryChanged);
    loadItems();
    fillCategories();
    OnCategoryChanged(0);
}

CBehaviorLibraryWnd::~CBehaviorLibraryWnd()
{
    // As a child widget the grid would otherwise be deleted by the QWidget base, after the members
    // worker_ and items_ it points into are gone.
    delete grid_;
    grid_ = nullptr;
}

void CBehaviorLibraryWnd::loadItems()
{
    // The grid and shown_ let go of their pointers first, because clearing items_ destroys the
    // items.
    grid_->SetItems({});
    shown_.clear();
    for (int type = 0; type < 3; ++type) {
        items_[size_t(type)].clear();
        for (const BehaviorDataPtr& preset : CBehaviorPresetManager::Instance().List(type)) {
            auto item = std::make_unique<CBehaviorItem>(preset->id, preset->category);
            // A preset with a caption key is translated, its default caption serving as the
            // fallback text; one without a key shows the default caption as it is.
            item->displayName = preset->captionKey.isEmpty()
                                    ? preset->defaultCaption
                                    : LoadLangString(QStringLiteral("LibraryBehavior"), preset->captionKey,
                                                     preset->defaultCaption);
            item->previewPath = preset->previewVideo;
            item->previewDuration = preset->previewDuration;
            item->thumbnail = LoadLibraryThumbnail(preset->thumbnail);
            if (item->thumbnail.isNull())
                item->thumbnail = DrawBehaviorPicture(*preset);
            items_[size_t(type)].push_back(std::move(item));
        }
    }
}

// Counts the current type's items per category. Items in categories 1, 1 and 7 give All with 3,
// Default with 2 and the title of pack 7 with 1. Category 0 is in the set from the start, so All
// appears even for an empty type, and the set's ascending order puts it ahead of Default and the
// packs.
void CBehaviorLibraryWnd::fillCategories()
{
    const auto& list = items_[size_t(type_)];
    std::set<int> categories{0};
    for (const auto& item : list)
        categories.insert(item->category);
    selector_->Clear();
    for (int c : categories) {
        int count = 0;
        for (const auto& item : list)
            count += c == 0 || item->category == c ? 1 : 0;
        if (c >= 2)
            selector_->AddCategory({c, CContentPackManager::Instance().Title(c), count, 1});
        else if (c == 0)
            selector_->AddCategory({c, behaviorText("IDS_LIBRARY_BEHAVIOR_CATEGORY_ALL", "All"), count, 2});
        else
            selector_->AddCategory({c, behaviorText("IDS_LIBRARY_BEHAVIOR_CATEGORY_DEFAULT", "Default"), count, 2});
    }
}

void CBehaviorLibraryWnd::OnTypeChanged(int type)
{
    if (type < 0 || type > 2)
        return;
    // type_ is set first because fillCategories and OnCategoryChanged both read it to choose the
    // list.
    type_ = type;
    typeBar_->SetCurrentId(type);
    fillCategories();
    grid_->Scroll(GridScroll::Top);
    const int remembered = categoryByType_[size_t(type)];
    bool known = false;
    // The remembered category may have lost its last preset since it was shown; it then falls back
    // to 0, All.
    for (const auto& entry : selector_->Entries())
        known = known || entry.id == remembered;
    OnCategoryChanged(known ? remembered : 0);
    selector_->SelectCategory(known ? remembered : 0, false);
}

// Keeps the order of items_ in shown_ and records the choice for the current type, so returning to
// that type restores it.
void CBehaviorLibraryWnd::OnCategoryChanged(int category)
{
    shown_.clear();
    for (const auto& item : items_[size_t(type_)])
        if (category == 0 || item->category == category)
            shown_.push_back(item.get());
    grid_->SetItems(std::vector<CMoMiniVideoPreviewCtrl*>(shown_.begin(), shown_.end()));
    categoryByType_[size_t(type_)] = category;
}

void CBehaviorLibraryWnd::Refresh()
{
    // The remembered categories of the other two types survive a refresh; only In is set back to
    // All, by the last call below.
    loadItems();
    type_ = 0;
    typeBar_->SetCurrentId(0);
    fillCategories();
    selector_->SelectCategory(0, false);
    OnCategoryChanged(0);
}

void CBehaviorLibraryWnd::Layout(const QRect& rect)
{
    const int h = HeaderHeight(), row = CDpiHelper::ScaleYStep(40), line = CDpiHelper::ScaleY(1);
    // The type bar starts one line above the header's lower edge and ends at twice the header
    // height, exactly where the selector begins.
    typeBar_->setGeometry(rect.left(), h - line, rect.width(), h + line);
    selector_->setGeometry(rect.left(), 2 * h, rect.width(), row);
    grid_->setGeometry(rect.left(), 2 * h + row, rect.width(), std::max(0, rect.height() - 2 * h - row - line));
}

void CBehaviorLibraryWnd::startDrag(int position)
{
    // The position indexes shown_, which has the grid's order; one outside the list starts no
    // drag.
    if (position < 0 || position >= int(shown_.size()))
        return;
    CBehaviorItem* item = shown_[size_t(position)];
    const QRect rect(grid_->mapToGlobal(item->itemRect.topLeft()), item->itemRect.size());
    RunLibraryDrag(services_, grid_, LibraryDrag::Behavior, {item->presetId}, rect, item);
}
