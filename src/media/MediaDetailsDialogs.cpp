/*
 * Builds details windows for a video, audio or image item. On initialisation a subclass's
 * FillGroups turns the item into titled groups of label and value rows with positions in design
 * units; the base class then creates a box per group and two text controls per row, and
 * LayoutControls places them, then and on later resizes. groups_, boxes_ and statics_ run
 * parallel, so one index pair names a row and its controls. The item must be set before
 * initialisation, as the texts are read once there and not refreshed.
 */
#include "media/MediaDetailsDialogs.h"

#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/CMultiLanguage.h"
#include "core/FileSizeText.h"
#include "core/Timecode.h"
#include "media/CAudioMediaItem.h"
#include "media/CImageMediaItem.h"
#include "media/CVideoMediaItem.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoStatic.h"

#include <QLocale>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("LibrarayMedia");

QString text(const char* key, const char* fallback)
{
    return LoadLangString(kSection, QString::fromLatin1(key), QString::fromLatin1(fallback));
}

QString notAvailable()
{
    return LoadLangString(QStringLiteral("ProduceWelcomePage"), QStringLiteral("IDS_STATIC_NOT_AVAILABLE"),
                          QStringLiteral("N/A"));
}

// Right and bottom are exclusive here but inclusive in QRect's two-point constructor, hence the -
// 1. The strip moves everything down by 30 units: unscaled, (15, 10, 465, 115) becomes 450 by 105
// pixels with its top at 40.
QRect designRect(int left, int top, int right, int bottom)
{
    const int strip = CDpiHelper::ScaleYStep(30);
    return QRect(QPoint(CDpiHelper::ScaleX(left), CDpiHelper::ScaleY(top) + strip),
                 QPoint(CDpiHelper::ScaleX(right) - 1, CDpiHelper::ScaleY(bottom) + strip - 1));
}

} // namespace

CMediaDetailsDialog::CMediaDetailsDialog(int designHeight, QWidget* parent)
    : CCustomBaseDlg(parent), designHeight_(designHeight)
{
}

QString CMediaDetailsDialog::FileSizeText(std::uint64_t bytes)
{
    // 1023 reads "1023 bytes"; from 1024 on the shared formatter takes over.
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    return FormatFileSize(bytes, true);
}

QString CMediaDetailsDialog::ChannelsText(int channels)
{
    if (channels == 1)
        return QStringLiteral("1 (%1)").arg(text("IDS_LIBRARY_MEDIA_MEDIA_MONO", "mono"));
    if (channels == 2)
        return QStringLiteral("2 (%1)").arg(text("IDS_LIBRARY_MEDIA_MEDIA_STEREO", "stereo"));
    return QString::number(channels);
}

QString CMediaDetailsDialog::ColorsText(int d)
{
    // Above 8 the depth itself is shown, 24 as "24b"; up to 8 it is the number of colours, so 8
    // gives 256 and 1 gives 2. A negative depth is raised to 0, as shifting by a negative count is
    // undefined, and reads "1".
    if (d > 8)
        return QStringLiteral("%1b").arg(d);
    return QString::number(1 << std::max(0, d));
}

QString CMediaDetailsDialog::KbpsText(int bitRate)
{
    return QStringLiteral("%1 kbps").arg(bitRate / 1000);
}

CMediaDetailsDialog::Group CMediaDetailsDialog::SourceGroup(bool withDuration, int bottom) const
{
    Group g;
    g.title = text("IDS_LIBRARY_MEDIA_MEDIA_SOURCE", "Source");
    g.top = 10;
    g.bottom = bottom;
    // Rows step by 20, so with a duration the tops are 30, 50, 70 and 90, and without one they end
    // at 70. Callers choose bottom to fit: 115 and 95.
    int top = 30;
    g.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_SOURCE_FILE", "Source File:"), item_->fullPath, top});
    if (withDuration) {
        top += 20;
        g.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_DURATION", "Duration:"),
                          FormatTimecode(item_->Facts()->duration, CFrameRateTable::Instance().GetCurrent().fps), top});
    }
    top += 20;
    g.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_SIZE", "Size:"), FileSizeText(item_->fileSize), top});
    top += 20;
    g.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_MODIFIED", "Modified:"),
                      item_->modificationTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), top});
    return g;
}

std::vector<CMediaDetailsDialog::Group> CVideoDetailsDialog::FillGroups() const
{
    std::vector<Group> groups;
    groups.push_back(SourceGroup(true, 115));
    // With the duration row present, top 90 is the "Modified:" row; its label gets a right edge of
    // 125. A change to the row step in SourceGroup must be followed here.
    for (Row& r : groups[0].rows)
        if (r.top == 90)
            r.labelRight = 125;
    // An item of another class gives null, and the fields read through it fall back to an empty
    // text or 0, while Facts() comes from item_ itself.
    const auto* video = dynamic_cast<const CVideoMediaItem*>(item_);
    Group v;
    v.title = text("IDS_LIBRARY_MEDIA_MEDIA_VIDEO", "Video");
    v.top = 125;
    v.bottom = 250;
    const int kbps = video != nullptr ? video->GetBitRate() / 1000 : 0;
    v.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_FORMAT", "Format:"), video ? video->GetCodecName() : QString(), 145});
    v.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_WIDTH", "Width:"), QStringLiteral("%1 pixels").arg(item_->Facts()->width), 165});
    v.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_HEIGHT", "Height:"), QStringLiteral("%1 pixels").arg(item_->Facts()->height), 185});
    Row bitrate{text("IDS_LIBRARY_MEDIA_MEDIA_BITRATE", "Bitrate:"), KbpsText(video ? video->GetBitRate() : 0), 205};
    // Judged on whole kbps, so 999 bits per second counts as none. The row stays in the list,
    // hidden and blank, and the next row takes its top of 205 instead of 225.
    if (kbps < 1) {
        // No bit rate to show: the rate row moves up into its place.
        bitrate.visible = false;
        bitrate.label.clear();
        bitrate.value.clear();
    }
    v.rows.push_back(bitrate);
    const QString fps = LoadLangString(QStringLiteral("ProduceDetailedDlg"), QStringLiteral("IDS_FRAME_RATE_UNIT"),
                                       QStringLiteral("fps"));
    v.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_RATE", "Rate:"),
                      QStringLiteral("%1 %2").arg(QString::number(item_->Facts()->frameRate, 'f', 2), fps), kbps < 1 ? 205 : 225});
    groups.push_back(v);

    Group a;
    a.title = text("IDS_LIBRARY_MEDIA_MEDIA_AUDIO", "Audio");
    a.top = 260;
    a.bottom = 365;
    // Null when no sound was found or the item is no video; each value in this group then reads as
    // not available.
    const AudioMediaItemPtr sound = video != nullptr ? video->GetAudioItem() : nullptr;
    const QString na = notAvailable();
    QString codec = sound ? sound->GetCodecName() : na;
    if (codec.isEmpty())
        codec = na;
    a.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_FORMAT", "Format:"), codec, 280});
    a.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_RATE", "Rate:"),
                      sound ? QStringLiteral("%1 Hz").arg(sound->GetSampleRate()) : na, 300});
    a.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_BITRATE", "Bitrate:"), sound ? KbpsText(sound->GetBitRate()) : na, 320});
    a.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_CHANNELS", "Channels:"), sound ? ChannelsText(sound->GetChannels()) : na, 340});
    groups.push_back(a);
    return groups;
}

std::vector<CMediaDetailsDialog::Group> CAudioDetailsDialog::FillGroups() const
{
    std::vector<Group> groups;
    groups.push_back(SourceGroup(true, 115));
    // Unlike the sound group of a video, a failed cast shows an empty format and zeros, not the
    // not-available text.
    const auto* audio = dynamic_cast<const CAudioMediaItem*>(item_);
    Group a;
    a.title = text("IDS_LIBRARY_MEDIA_MEDIA_AUDIO", "Audio");
    a.top = 125;
    a.bottom = 230;
    a.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_FORMAT", "Format:"), audio ? audio->GetCodecName() : QString(), 145});
    a.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_RATE", "Rate:"),
                      QStringLiteral("%1 Hz").arg(audio ? audio->GetSampleRate() : 0), 165});
    a.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_BITRATE", "Bitrate:"), KbpsText(audio ? audio->GetBitRate() : 0), 185});
    a.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_CHANNELS", "Channels:"), ChannelsText(audio ? audio->GetChannels() : 0), 205});
    groups.push_back(a);
    return groups;
}

std::vector<CMediaDetailsDialog::Group> CImageDetailsDialog::FillGroups() const
{
    std::vector<Group> groups;
    groups.push_back(SourceGroup(false, 95));
    const auto* image = dynamic_cast<const CImageMediaItem*>(item_);
    Group g;
    g.title = text("IDS_LIBRARY_MEDIA_MEDIA_IMAGE", "Image Info");
    g.top = 105;
    g.bottom = 190;
    g.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_FORMAT", "Format:"), image ? image->GetTypeText() : QString(), 125});
    g.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_DIMENSION", "Dimension:"),
                      QStringLiteral("%1x%2").arg(item_->Facts()->width).arg(item_->Facts()->height), 145});
    g.rows.push_back({text("IDS_LIBRARY_MEDIA_MEDIA_COLORS", "Colors:"), ColorsText(image ? image->GetBitDepth() : 0), 165});
    groups.push_back(g);
    return groups;
}

// Indexes without a range check: the caller must pass a group and row for which OnInitDialog made
// controls.
CMoStatic* CMediaDetailsDialog::labelStatic(int group, int row) const
{
    return statics_[size_t(group)][size_t(row)].first;
}

CMoStatic* CMediaDetailsDialog::valueStatic(int group, int row) const
{
    return statics_[size_t(group)][size_t(row)].second;
}

bool CMediaDetailsDialog::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(text("IDS_LIBRARY_MEDIA_MEDIA_DETAILS", "Media Details"));
    // FillGroups dereferences item_, so without one the dialog stops here with just a title, no
    // boxes and no button.
    if (item_ == nullptr)
        return true;
    groups_ = FillGroups();
    for (const Group& g : groups_) {
        auto* box = new CMoGroupBox(this);
        box->SetTitle(g.title, CColorScheme::GroupBoxBack(), CColorScheme::GroupBoxText());
        box->show();
        boxes_.push_back(box);
        std::vector<std::pair<CMoStatic*, CMoStatic*>> pairs;
        for (const Row& r : g.rows) {
            // Controls are made for hidden rows too, so that statics_[g][r] keeps matching
            // groups_[g].rows[r].
            auto make = [this](const QString& t, bool visible) {
                auto* s = new CMoStatic(this);
                s->SetMarked(true);
                s->SetText(t);
                s->SetBackColor(CColorScheme::DialogBack());
                s->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
                s->SetEndEllipsis(true);
                s->setVisible(visible);
                return s;
            };
            pairs.emplace_back(make(r.label, r.visible), make(r.value, r.visible));
        }
        statics_.push_back(std::move(pairs));
    }
    ok_ = new QPushButton(LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_APP_OK"), QStringLiteral("OK")), this);
    ok_->setCheckable(false);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { done(dialogresult::IDOK); });
    ok_->show();
    // Needs at least one group, which each FillGroups here supplies; the video groups end at 365,
    // putting the button at 375. Set before resize, because a size event can already run
    // LayoutControls.
    okTop_ = groups_.back().bottom + 10;
    resize(CDpiHelper::ScaleX(designWidth_), CDpiHelper::ScaleY(designHeight_));
    // Centres on the parent's top-level window, frame included; without a parent the position is
    // left alone.
    if (parentWidget() != nullptr) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - rect().center());
    }
    LayoutControls();
    return true;
}

void CMediaDetailsDialog::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // Size changes that arrive before OnInitDialog has made the boxes need no layout of their own.
    if (!boxes_.empty())
        LayoutControls();
}

void CMediaDetailsDialog::LayoutControls()
{
    for (size_t g = 0; g < groups_.size() && g < boxes_.size(); ++g) {
        const Group& group = groups_[g];
        boxes_[g]->setGeometry(designRect(15, group.top, 465, group.bottom));
        for (size_t r = 0; r < group.rows.size(); ++r) {
            const Row& row = group.rows[r];
            // A hidden row keeps its place; the rows after it are laid out by their own tops.
            if (!row.visible)
                continue;
            statics_[g][r].first->setGeometry(designRect(25, row.top, row.labelRight, row.top + 15));
            statics_[g][r].second->setGeometry(designRect(120, row.top, 460, row.top + 15));
            statics_[g][r].first->raise();
            // Raised after its label, so the value lies on top where a label ending at 125
            // overlaps a value starting at 120.
            statics_[g][r].second->raise();
        }
    }
    if (ok_ != nullptr)
        ok_->setGeometry(designRect(390, okTop_, 465, okTop_ + 23));
}
