/*
 * Offers the choices of one output format, a combo for each parameter list, and writes the picked
 * ones to the produce options. The constructor copies the lists, builds the widgets and fills the
 * combos; entry i of a combo stands for value i of its list, so OnOK can map an index back to the
 * raw value whatever text is shown. The size combo alone may hold one entry more, Custom, which
 * reveals two edits. OnOK asks about a changed size first, and a refusal leaves lists and options
 * as they were.
 */
#include "produce/CDlgProduceDetailedSetting.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "produce/CProduceOptions.h"
#include "produce/ProduceDialogs.h"
#include "produce/ProduceJobBuild.h"
#include "produce/ProduceWidgets.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/DarkDialogPalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both ends are allowed. The warning while typing, the correction on leaving an edit and the clamp
// in OnOK share these bounds and have to agree.
constexpr int kProduceDetailedSettingMinSide = 52;
constexpr int kProduceDetailedSettingMaxSide = 4096;

QString produceDetailedSettingText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProduceDetailedDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString produceDetailedSettingNotAvailable()
{
    return LoadLangString(QStringLiteral("ProduceWelcomePage"), QStringLiteral("IDS_STATIC_NOT_AVAILABLE"),
                          QStringLiteral("N/A"));
}

// Meant for the raw list value: the English mark in any letter case, or nothing. A translated mark
// is not looked for, so test before converting.
bool isNa(const QString& v)
{
    return v.isEmpty() || v.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0;
}

QLabel* label(const QString& s, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    l->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
    return l;
}

// Falls back to the first entry when the default is out of range. An empty list gives 0 too, and a
// combo without entries then keeps no selection.
int validIndex(const ProduceParameterList& list)
{
    return list.defaultIndex >= 0 && list.defaultIndex < list.values.size() ? list.defaultIndex : 0;
}

} // namespace

QString VideoBitrateEntryText(const QString& value)
{
    const int n = LeadingInteger(value);
    if (isNa(value) || n == 0)
        return produceDetailedSettingNotAvailable();
    // Tested from the highest limit down, each limit belonging to the lower class: 70000 is Super
    // and 70001 Extreme, 5000 is Low and 5001 Medium.
    const QString quality = n > 70000   ? produceDetailedSettingText("IDS_VIDEO_BITRATE_EXTREME", "Extreme")
                            : n > 30000 ? produceDetailedSettingText("IDS_VIDEO_BITRATE_SUPER", "Super")
                            : n > 10000 ? produceDetailedSettingText("IDS_VIDEO_BITRATE_HIGH", "High")
                            : n > 5000  ? produceDetailedSettingText("IDS_VIDEO_BITRATE_MEDIUM", "Medium")
                                        : produceDetailedSettingText("IDS_VIDEO_BITRATE_LOW", "Low");
    return QStringLiteral("%1 (%2 kbps)").arg(quality, value);
}

QString FrameRateEntryText(const QString& value)
{
    return isNa(value) ? produceDetailedSettingNotAvailable() : value + QLatin1Char(' ') + produceDetailedSettingText("IDS_FRAME_RATE_UNIT", "fps");
}

QString ChannelsEntryText(const QString& value)
{
    if (value == QLatin1String("1"))
        return QStringLiteral("1(%1)").arg(produceDetailedSettingText("IDS_AUDIO_MONO", "mono"));
    if (value == QLatin1String("2"))
        return QStringLiteral("2(%1)").arg(produceDetailedSettingText("IDS_AUDIO_STEREO", "stereo"));
    return value;
}

QString RangeWarningText(int low, int high)
{
    const QString english = QStringLiteral("Please enter a number between %d and %d");
    QString t = LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_COMMON_EDIT_WARNING_TOOLTIP_INT_INT"),
                               english);
    // A translation is text, not a format: exactly two "%d" and no other
    // per-cent sign, else the English text.
    if (t.count(QLatin1String("%d")) != 2 || t.count(QLatin1Char('%')) != 2)
        t = english;
    // The low number takes the placeholder that comes first. The second search starts where that
    // number now stands, and as digits hold no "%d" it finds the other one: "between 52 and 4096".
    const qsizetype first = t.indexOf(QLatin1String("%d"));
    t.replace(first, 2, QString::number(low));
    t.replace(t.indexOf(QLatin1String("%d"), first), 2, QString::number(high));
    return t;
}

void ShowEditRangeWarning(CTipWindow* tip, QLineEdit* edit, bool show)
{
    if (!tip || !edit)
        return;
    if (!show) {
        HideTooltipWindow(tip);
        return;
    }
    const QString produceDetailedSettingText = RangeWarningText(kProduceDetailedSettingMinSide, kProduceDetailedSettingMaxSide);
    // While the tip is still pending, a further keystroke only changes its text and does not ask
    // for a new placement.
    if (tip->isPending()) {
        tip->SetTipText(QString(), produceDetailedSettingText);
        return;
    }
    ShowTooltipBesideField(tip, edit, produceDetailedSettingText);
}

void MakeSideEdit(QLineEdit* edit, CTipWindow* tip)
{
    // At most five digits, so the conversion to int cannot overflow; 7 or 99999 can still be typed
    // and is left to the handlers below. The pattern accepts an empty edit on purpose: Qt sends
    // editingFinished only for acceptable input, so an emptied edit gets corrected too.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
    // The edit does not own the tip. This pointer turns null when the tip is destroyed, and
    // ShowEditRangeWarning then returns at once.
    QPointer<CTipWindow> shared(tip);
    // textEdited follows the user's typing and not setText, so the correction below does not raise
    // the warning again. An empty edit fails the conversion and warns, as 51 and 4097 do.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, shared](const QString& typed) {
        bool ok = false;
        const int v = typed.toInt(&ok);
        ShowEditRangeWarning(shared, edit, !ok || v < kProduceDetailedSettingMinSide || v > kProduceDetailedSettingMaxSide);
    });
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, shared] {
        // An empty edit reads as 0 and becomes 52; 9999 becomes 4096.
        edit->setText(QString::number(std::clamp(edit->text().toInt(), kProduceDetailedSettingMinSide, kProduceDetailedSettingMaxSide)));
        ShowEditRangeWarning(shared, edit, false);
    });
}

// The lists are copied, so the caller reads the choices back through Lists(). Options and dialogs
// are kept as plain pointers: null is allowed, otherwise they must outlive the last OnOK. The tip
// only goes to the two edits.
CDlgProduceDetailedSetting::CDlgProduceDetailedSetting(const ProduceFormatLists& lists, COptions* options,
                                                       IProduceDialogs* dialogs, QSize canvas, QWidget* parent,
                                                       CTipWindow* tip)
    : CCustomBaseDlg(parent), lists_(lists), options_(options), dialogs_(dialogs)
{
    gif_ = lists_.fileExt.compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
    const bool soundOnly = lists_.fileExt.compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0;
    for (auto& c : combos_)
        c = MakeProduceCombo(this);
    width_ = new QLineEdit(QString::number(canvas.width()), this);
    height_ = new QLineEdit(QString::number(canvas.height()), this);
    for (QLineEdit* e : {width_, height_}) {
        MakeSideEdit(e, tip);
        StyleProduceEdit(e);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(CDpiHelper::ScaleX(24), CDpiHelper::ScaleY(44), CDpiHelper::ScaleX(24), CDpiHelper::ScaleY(16));
    auto* format = new QGroupBox(produceDetailedSettingText("IDS_GROUP_FORMAT", "Format"), this);
    auto* formatRow = new QHBoxLayout(format);
    formatRow->addWidget(label(produceDetailedSettingText("IDS_STATIC_FORMAT", "Format:"), format));
    formatRow->addWidget(label(lists_.fileExt.toUpper(), format));
    outer->addWidget(format);

    video_ = new QGroupBox(produceDetailedSettingText("IDS_GROUP_VIDEO", "Video Parameters"), this);
    auto* v = new QGridLayout(video_);
    v->addWidget(label(produceDetailedSettingText("IDS_STATIC_VIDEO_CODEC", "Codec:"), video_), 0, 0);
    v->addWidget(combos_[VideoCodec], 0, 1);
    v->addWidget(label(produceDetailedSettingText("IDS_STATIC_SIZE", "Size:"), video_), 0, 2);
    v->addWidget(combos_[Size], 0, 3);
    auto* custom = new QHBoxLayout;
    custom->addWidget(width_);
    times_ = label(QStringLiteral("x"), video_);
    custom->addWidget(times_);
    custom->addWidget(height_);
    v->addLayout(custom, 1, 3);
    v->addWidget(label(produceDetailedSettingText("IDS_STATIC_FRAMERATE", "Frame rate:"), video_), 2, 2);
    v->addWidget(combos_[FrameRate], 2, 3);
    if (gif_) {
        loops_ = new QSpinBox(video_);
        loops_->setRange(1, 100);
        StyleProduceEdit(loops_);
        forever_ = new QCheckBox(produceDetailedSettingText("IDS_LOOP_FOREVER", "Loop Forever"), video_);
        forever_->setStyleSheet(DarkDialogPalette::CheckBoxStyle());
        v->addWidget(label(produceDetailedSettingText("IDS_OUTPUT_LOOP", "Loops:"), video_), 2, 0);
        v->addWidget(loops_, 2, 1);
        v->addWidget(forever_, 3, 0, 1, 2);
        connect(forever_, &QCheckBox::toggled, loops_, [this](bool on) { loops_->setEnabled(!on); });
        // A loop count of 0 means forever. The spin box cannot show 0 and gets 1 in that case; a
        // count of 250 is cut to 100.
        forever_->setChecked(lists_.loopCount == 0);
        loops_->setValue(lists_.loopCount == 0 ? 1 : std::clamp(lists_.loopCount, 1, 100));
        // setChecked(false) on a fresh check box changes nothing and sends no signal, so the state
        // is also set here directly.
        loops_->setEnabled(lists_.loopCount != 0);
        combos_[VideoBitrate]->hide();
    } else {
        v->addWidget(label(produceDetailedSettingText("IDS_STATIC_VIDEO_BITRATE", "Bitrate:"), video_), 2, 0);
        v->addWidget(combos_[VideoBitrate], 2, 1);
    }
    outer->addWidget(video_);
    video_->setVisible(!soundOnly);

    audio_ = new QGroupBox(produceDetailedSettingText("IDS_GROUP_AUDIO", "Audio Parameters"), this);
    auto* a = new QGridLayout(audio_);
    a->addWidget(label(produceDetailedSettingText("IDS_STATIC_AUDIO_CODEC", "Codec:"), audio_), 0, 0);
    a->addWidget(combos_[AudioCodec], 0, 1);
    a->addWidget(label(produceDetailedSettingText("IDS_STATIC_SAMPLERATE", "Sample rate:"), audio_), 0, 2);
    a->addWidget(combos_[SampleRate], 0, 3);
    a->addWidget(label(produceDetailedSettingText("IDS_STATIC_CHANNEL", "Channel:"), audio_), 1, 0);
    a->addWidget(combos_[Channels], 1, 1);
    a->addWidget(label(produceDetailedSettingText("IDS_STATIC_AUDIO_BITRATE", "Bitrate:"), audio_), 1, 2);
    a->addWidget(combos_[AudioBitrate], 1, 3);
    outer->addWidget(audio_);
    audio_->setVisible(!gif_);
    for (QGroupBox* g : {format, video_, audio_})
        g->setStyleSheet(QStringLiteral("QGroupBox { color: white; }"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(CDpiHelper::ScaleX(12));
    buttons->addStretch();
    ok_ = MakeProduceButton(produceDetailedSettingText("IDS_OK", "OK"), this);
    cancel_ = MakeProduceButton(produceDetailedSettingText("IDS_CANCEL", "Cancel"), this);
    QPushButton* ok = ok_;
    QPushButton* cancel = cancel_;
    // The size of the program's dialog buttons, however short the word.
    for (QPushButton* b : {ok, cancel})
        b->setMinimumSize(CDpiHelper::ScaleX(75), CDpiHelper::ScaleY(23));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addSpacing(CDpiHelper::ScaleY(8));
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (OnOK())
            done(dialogresult::IDOK);
    });
    connect(cancel, &QPushButton::clicked, this, &CDlgProduceDetailedSetting::reject);

    // Filling comes after all widgets exist, since the size list shows or hides the custom edits,
    // and before the signal below is connected, so index changes made while filling do not pass
    // through that handler.
    fill(VideoCodec, lists_.videoCodec);
    fill(Size, lists_.size);
    fill(VideoBitrate, lists_.videoBitrate);
    fill(FrameRate, lists_.videoFrameRate);
    fill(AudioCodec, lists_.audioCodec);
    fill(SampleRate, lists_.audioSampleRate);
    fill(Channels, lists_.audioChannels);
    fill(AudioBitrate, lists_.audioBitrate);
    connect(combos_[Size], &QComboBox::currentIndexChanged, this, [this](int i) {
        // With three sizes the combo has four entries and index 3 is Custom. A single size has no
        // Custom entry and must not be taken for it.
        if (combos_[Size]->count() >= 2)
            showCustom(i == combos_[Size]->count() - 1);
    });
}

CDlgProduceDetailedSetting::~CDlgProduceDetailedSetting() = default;

bool CDlgProduceDetailedSetting::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(produceDetailedSettingText("IDS_DETAILED_SETTINGS_TITLE", "Detailed Settings"));
    resize(CDpiHelper::ScaleX(522), CDpiHelper::ScaleY(430));
    return true;
}

// Adds one entry per value in list order and selects the default. OnOK depends on that order, so
// no value may be skipped or sorted here.
void CDlgProduceDetailedSetting::fill(Which which, const ProduceParameterList& list)
{
    QComboBox* combo = combos_[which];
    combo->clear();
    for (const QString& v : list.values) {
        QString shown = v;
        switch (which) {
        case VideoCodec:
        case Size: shown = !gif_ && isNa(v) ? produceDetailedSettingNotAvailable() : v; break;
        case VideoBitrate: shown = VideoBitrateEntryText(v); break;
        case FrameRate: shown = gif_ ? v + QLatin1Char(' ') + produceDetailedSettingText("IDS_FRAME_RATE_UNIT", "fps") : FrameRateEntryText(v); break;
        case SampleRate: shown = v + QStringLiteral(" Hz"); break;
        case Channels: shown = ChannelsEntryText(v); break;
        case AudioBitrate: shown = v + QStringLiteral(" kbps"); break;
        default: break;
        }
        combo->addItem(shown);
    }
    if (which != Size) {
        fitToEntries(combo);
        combo->setCurrentIndex(validIndex(list));
        return;
    }
    const bool customOffered = list.values.size() >= 2;
    if (customOffered)
        combo->addItem(produceDetailedSettingText("IDS_VIDEO_SIZE_CUSTOM", "Custom"));
    fitToEntries(combo);
    // A default outside the list stands for a custom size; OnOK stores -1 for it. With three sizes
    // and -1 the combo selects index 3, Custom, and the edits appear.
    const bool validDefault = list.defaultIndex >= 0 && list.defaultIndex < list.values.size();
    combo->setCurrentIndex(!customOffered ? 0 : validDefault ? list.defaultIndex : combo->count() - 1);
    showCustom(customOffered && !validDefault);
}

void CDlgProduceDetailedSetting::fitToEntries(QComboBox* combo)
{
    // The toolkit's own estimate leaves out the skin's arrow and margins and
    // falls short of the font as the scale grows; every entry reads whole.
    if (auto* drop = qobject_cast<CMoComboBox*>(combo))
        drop->setMinimumWidth(drop->WidthForItems());
}

void CDlgProduceDetailedSetting::showCustom(bool on)
{
    width_->setVisible(on);
    times_->setVisible(on);
    height_->setVisible(on);
}

// Asks for the box's own hidden flag and not isVisible(), which stays false until the dialog
// itself is on screen.
bool CDlgProduceDetailedSetting::VideoShown() const
{
    return !video_->isHidden();
}

bool CDlgProduceDetailedSetting::CustomSizeShown() const
{
    return !width_->isHidden();
}

// Keeps a fixed order: read the stored size, work out the chosen one, ask, and only then change
// lists and options. Returning false after the question therefore needs nothing undone.
bool CDlgProduceDetailedSetting::OnOK()
{
    QString stored;
    if (options_) {
        // The lock is limited to this block, so the group is not held while ConfirmDimensions
        // asks.
        COptionsGroupLock<CProduceOptions> group(options_->Get<CProduceOptions>());
        if (const CProduceOptions* o = group.Get())
            stored = o->outputVideoFrameSize;
    }
    QComboBox* size = combos_[Size];
    const bool custom = size->count() >= 2 && size->currentIndex() == size->count() - 1;
    // Clamped again because an untouched canvas size has not passed through the edits' handlers:
    // 30 by 5000 gives "52x4096".
    const int w = std::clamp(width_->text().toInt(), kProduceDetailedSettingMinSide, kProduceDetailedSettingMaxSide);
    const int h = std::clamp(height_->text().toInt(), kProduceDetailedSettingMinSide, kProduceDetailedSettingMaxSide);
    const int sizeIndex = size->currentIndex();
    const QString chosen = custom ? QStringLiteral("%1x%2").arg(w).arg(h)
                           : sizeIndex >= 0 && sizeIndex < lists_.size.values.size() ? lists_.size.values.at(sizeIndex)
                                                                                       : QString();
    // An unchanged size passes without a question, and so does a changed one without a dialogs
    // object; sizeConfirmed_ then stays as it is.
    if (chosen.compare(stored, Qt::CaseInsensitive) != 0 && dialogs_) {
        if (!dialogs_->ConfirmDimensions(this, stored, chosen))
            return false;
        sizeConfirmed_ = true;
    }
    // Stores the picked index in the list as both current and default, and returns the raw value,
    // not the shown text. Without a usable selection the list stays as it was and its current
    // index, if valid, supplies the value; otherwise the result is empty.
    auto take = [this](Which which, ProduceParameterList& list) {
        const int i = combos_[which]->currentIndex();
        if (i >= 0 && i < list.values.size())
            list.currentIndex = list.defaultIndex = i;
        return list.currentIndex >= 0 && list.currentIndex < list.values.size() ? list.values.at(list.currentIndex)
                                                                                : QString();
    };
    const QString videoCodec = take(VideoCodec, lists_.videoCodec);
    const QString frameRate = take(FrameRate, lists_.videoFrameRate);
    // An index of -1 marks a custom size, so a dialog opened with these lists selects Custom
    // again.
    if (custom)
        lists_.size.currentIndex = lists_.size.defaultIndex = -1;
    else
        take(Size, lists_.size);
    if (gif_)
        lists_.loopCount = forever_->isChecked() ? 0 : loops_->value();
    // These stay empty for a GIF, whose hidden bitrate and audio choices are neither taken into
    // the lists nor written below.
    QString videoBitrate, audioBitrate, channels, audioCodec, sampleRate;
    if (!gif_) {
        videoBitrate = take(VideoBitrate, lists_.videoBitrate);
        audioBitrate = take(AudioBitrate, lists_.audioBitrate);
        channels = take(Channels, lists_.audioChannels);
        audioCodec = take(AudioCodec, lists_.audioCodec);
        sampleRate = take(SampleRate, lists_.audioSampleRate);
    }
    if (options_) {
        COptionsGroupLock<CProduceOptions> group(options_->Get<CProduceOptions>());
        if (CProduceOptions* o = group.Get()) {
            o->outputVideoCodec = videoCodec;
            o->outputVideoFrameSize = chosen;
            o->outputVideoFrameRate = frameRate;
            // A GIF adds only its loop count here, so bitrate and audio settings stored earlier
            // keep their values.
            if (gif_) {
                o->outputLoopCount = lists_.loopCount;
            } else {
                o->outputVideoBitrate = videoBitrate;
                o->outputAudioBitrate = audioBitrate;
                o->outputAudioChannel = channels;
                o->outputAudioCodec = audioCodec;
                o->outputAudioSampleRate = sampleRate;
            }
        }
    }
    return true;
}
