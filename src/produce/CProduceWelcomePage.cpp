/*
 * Lets the user pick an output type, a format and a frame size from the profile library, and shows
 * a summary of the resulting file. Data flows one way: the type selects the formats, the format
 * selects the profile loaded into lists_, saved options then adjust lists_, and updateSummary
 * displays it. Each step reads what the one before it left, so the order of these calls matters.
 * While code fills a combo, filling_ keeps the change handlers quiet. The codec, bitrate, rate and
 * size choices reach the options in CommitChoices, while type and format are saved as soon as they
 * change.
 */
#include "produce/CProduceWelcomePage.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "platform/IniProfile.h"
#include "produce/CDlgProduceDetailedSetting.h"
#include "produce/CProduceOptions.h"
#include "produce/ProduceDialogs.h"
#include "produce/ProduceJobBuild.h"
#include "produce/ProduceWidgets.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoStatic.h"

#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Limits for each side of a custom size, applied in CustomSize when the fields are read and not
// while the user types.
constexpr int kProduceWelcomePageMinSide = 52;
constexpr int kProduceWelcomePageMaxSide = 4096;

QString produceWelcomePageText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProduceWelcomePage"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// The library names its types and formats by key: the language file's
// text, else the English file's, else the key itself.
QString named(const char* section, const QString& key)
{
    const QString s = QString::fromLatin1(section);
    // The empty default makes a missing key recognisable, so that the English file can be tried
    // next.
    QString name = LoadLangString(s, key, QString());
    if (name.isEmpty())
        if (const auto language = CMultiLanguage::Instance(); language && !language->languageFolder().isEmpty())
            name = platform::IniProfile::getString(language->languageFolder() + QStringLiteral("/1English.ini"), s, key,
                                                   QString());
    return name.isEmpty() ? key : name;
}

QString produceWelcomePageNotAvailable()
{
    return produceWelcomePageText("IDS_STATIC_NOT_AVAILABLE", "N/A");
}

// An index outside the list gives an empty text. This happens for a custom size, whose index is -1
// or one past the last value.
QString chosenValue(const ProduceParameterList& list)
{
    return list.currentIndex >= 0 && list.currentIndex < list.values.size() ? list.values.at(list.currentIndex)
                                                                            : QString();
}

// Splits at the last "x", so "1280x720" is read as 1280 and 720. Without an "x" the width is 0 and
// the whole text is read as the height.
QSize parseSize(const QString& produceWelcomePageText)
{
    const int x = produceWelcomePageText.lastIndexOf(QLatin1Char('x'));
    return QSize(x < 0 ? 0 : LeadingInteger(produceWelcomePageText.left(x)), LeadingInteger(x < 0 ? produceWelcomePageText : produceWelcomePageText.mid(x + 1)));
}

// Runs f on the produce options while the group lock is held. Without options, or when the group
// gives none, f is not called, so callers must have usable values beforehand.
template <class F>
void withOptions(COptions* options, F f)
{
    if (!options)
        return;
    COptionsGroupLock<CProduceOptions> group(options->Get<CProduceOptions>());
    if (CProduceOptions* o = group.Get())
        f(*o);
}

// A picture of the library, named relative to the program folder (the
// profiles folder's parent).  One that cannot be read gives no icon.
QIcon libraryIcon(const QString& profilesFolder, const QString& relative)
{
    if (relative.isEmpty())
        return QIcon();
    const QImage image(QDir::cleanPath(profilesFolder + QStringLiteral("/../") + relative));
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

// Whole rates lose their decimals and others get two: 30.0 gives "30", 29.97 gives "29.97" and
// 23.976 gives "23.98". The text is later looked up in the profile's list of rates, so its form
// matters.
QString ProduceFrameRateText(double fps)
{
    if (std::abs(fps - std::round(fps)) < 1e-9)
        return QString::number(int(std::round(fps)));
    return QString::number(fps, 'f', 2);
}

CProduceWelcomePage::CProduceWelcomePage(Setup setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup))
{
    // An empty folder in the setup leaves the choice of folder to the library; otherwise both the
    // folder and the dpi come from the setup.
    if (setup_.profilesFolder.isEmpty())
        library_.LoadIndex();
    else
        library_.LoadIndex(setup_.profilesFolder, setup_.dpi);
    // Comes before the options are read, because the saved loop count is written into the same
    // lists.
    CProfileManager::ResetFormatLists(lists_);
    // The saved type and format may no longer exist in the library; fillTypes and fillFormats
    // check them and fall back to the first entry.
    withOptions(setup_.options, [this](CProduceOptions& o) {
        typeIndex_ = o.outputType;
        formatName_ = o.outputFormat;
        lists_.loopCount = o.outputLoopCount;
    });

    auto label = [this](const QString& s) {
        auto* l = new CMoStatic(this);
        l->SetText(s);
        l->SetBackColor(CColorScheme::DialogBack());
        l->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
        return l;
    };
    title_ = label(produceWelcomePageText("IDS_STATIC_WELCOME", "Welcome"));
    // The order is used by index in resizeEvent: labels 0 to 2 stand beside the combos, labels 3
    // to 6 beside the summary values.
    for (const QString& s : {produceWelcomePageText("IDC_STATIC_OUTPUTTYPE", "Output Type:"), produceWelcomePageText("IDS_STATIC_PROFILE", "Output Format:"),
                             produceWelcomePageText("IDS_WIZARDWELCOME_DIMENSIONS", "Video Frame Size:"),
                             produceWelcomePageText("IDS_STWELCOME_VIDEOBITRATE", "Video Bitrate:"),
                             produceWelcomePageText("IDS_STWELCOME_VIDEOCODEC", "Video Codec:"),
                             produceWelcomePageText("IDS_STWELCOME_AUDIOCODEC", "Audio Codec:"),
                             produceWelcomePageText("IDS_ST_WELCOME_FORMAT", "File Format:")})
        labels_.push_back(label(s));
    // Slots 0 to 3 hold the file format, video bitrate, video codec and audio codec, as
    // updateSummary writes them. This is not their order on the page.
    for (int i = 0; i < 4; ++i)
        values_.push_back(label(produceWelcomePageNotAvailable()));
    type_ = MakeProduceCombo(this);
    format_ = MakeProduceCombo(this);
    // The library's icons are 16 units, painted for each scale class.
    for (CMoComboBox* combo : {type_, format_}) {
        combo->setIconSize(QSize(CDpiHelper::ScaleX(16), CDpiHelper::ScaleY(16)));
        combo->SetItemIconsEnabled(true);
    }
    size_ = MakeProduceCombo(this);
    width_ = new QLineEdit(this);
    height_ = new QLineEdit(this);
    for (QLineEdit* e : {width_, height_}) {
        MakeSideEdit(e, setup_.tipWindow);
        StyleProduceEdit(e);
    }
    times_ = label(QStringLiteral("x"));
    width_->setText(QString::number(setup_.canvas.width()));
    height_->setText(QString::number(setup_.canvas.height()));
    // The three combo handlers act only on changes made outside a fill; without the test, clearing
    // a combo would reload profiles in the middle of a refill.
    connect(type_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            OnTypeChanged(i);
    });
    connect(format_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            OnFormatChanged(i);
    });
    connect(size_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            OnSizeChanged(i);
    });
    detail_ = MakeProduceButton(produceWelcomePageText("IDS_BUTTON_DETAIL", "Detailed Settings"), this);
    connect(detail_, &QPushButton::clicked, this, &CProduceWelcomePage::OnDetailedSettings);

    // The fills mute the handlers, so the whole chain is run here once, from type to summary.
    fillTypes();
    fillFormats();
    loadProfile();
    applySavedChoices();
    updateSummary();
}

QString CProduceWelcomePage::canvasText() const
{
    QString t = QStringLiteral("%1x%2").arg(setup_.canvas.width()).arg(setup_.canvas.height());
    // Only this size gets the suffix, giving "480x270(GIF)" under the default text. The result is
    // both searched for among the profile's sizes and compared with the chosen size on commit.
    if (setup_.canvas == QSize(480, 270))
        t += produceWelcomePageText("IDS_GIF_SUFFIX", "(GIF)");
    return t;
}

// An empty offeredTypes means that every category is shown. typeIndex_ counts the rows shown, not
// the library's categories: if only the library's third category is offered, it has index 0.
void CProduceWelcomePage::fillTypes()
{
    QStringList ids, icons;
    library_.GetCategories(&ids, &icons);
    categoryIds_.clear();
    QStringList shownIcons;
    for (int i = 0; i < ids.size(); ++i)
        if (setup_.offeredTypes.isEmpty() || setup_.offeredTypes.contains(ids.at(i))) {
            categoryIds_ << ids.at(i);
            // value() gives an empty text when there are fewer icons than ids, and that type then
            // has no picture.
            shownIcons << icons.value(i);
        }
    filling_ = true;
    type_->clear();
    type_->ClearItemData();
    for (int i = 0; i < categoryIds_.size(); ++i) {
        const QIcon icon = libraryIcon(library_.ProfilesFolder(), shownIcons.at(i));
        type_->addItem(icon, named("ProduceType", categoryIds_.at(i)));
        type_->SetItemIcon(i, icon);
    }
    filling_ = false;
    // With no type to show, the empty id goes on to fillFormats as the category.
    if (categoryIds_.isEmpty()) {
        categoryId_.clear();
        return;
    }
    // A saved index outside the shown types falls back to the first: 5 with three types becomes 0.
    if (typeIndex_ < 0 || typeIndex_ >= categoryIds_.size())
        typeIndex_ = 0;
    filling_ = true;
    type_->setCurrentIndex(typeIndex_);
    filling_ = false;
    categoryId_ = categoryIds_.at(typeIndex_);
}

// Rows of the combo and entries of profiles_ run in parallel, which is how loadProfile gets from
// the selected row to a profile.
void CProduceWelcomePage::fillFormats()
{
    library_.GetCategoryProfiles(categoryId_, &profiles_);
    filling_ = true;
    format_->clear();
    format_->ClearItemData();
    for (const ProfileEntry& p : profiles_) {
        const QIcon icon = libraryIcon(library_.ProfilesFolder(), p.icon);
        // The icon is set before the item is added, so count() is the row the new item will take:
        // with two items present it is 2.
        format_->SetItemIcon(format_->count(), icon);
        format_->addItem(icon, named("MediaFormat", p.langId));
    }
    int selected = 0;
    if (profiles_.empty()) {
        formatName_.clear();
        selected = -1;
    } else if (!formatName_.isEmpty()) {
        // Keeps the format across a change of type when the new type has one with exactly the same
        // text; otherwise the first format is taken and its name remembered.
        selected = format_->findText(formatName_, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (selected < 0) {
            selected = 0;
            formatName_ = format_->itemText(0);
        }
    }
    format_->setCurrentIndex(selected);
    filling_ = false;
}

// Reads the combo's current row, so the selection must be in place before the call. Without a
// profile only the extension and the description are cleared; the other lists keep their contents.
void CProduceWelcomePage::loadProfile()
{
    const int i = format_->currentIndex();
    profileId_ = i >= 0 && i < int(profiles_.size()) ? profiles_[std::size_t(i)].profId : QString();
    if (profileId_.isEmpty()) {
        lists_.fileExt.clear();
        lists_.description.clear();
        return;
    }
    library_.LoadProfile(profileId_, library_.GetCategoryDefID(categoryId_), lists_);
}

void CProduceWelcomePage::applySavedChoices()
{
    withOptions(setup_.options, [this](CProduceOptions& o) {
        const std::pair<QString, ProduceParameterList*> saved[] = {
            {o.outputVideoCodec, &lists_.videoCodec},          {o.outputVideoBitrate, &lists_.videoBitrate},
            {o.outputVideoFrameRate, &lists_.videoFrameRate},  {o.outputAudioCodec, &lists_.audioCodec},
            {o.outputAudioSampleRate, &lists_.audioSampleRate}, {o.outputAudioChannel, &lists_.audioChannels},
            {o.outputAudioBitrate, &lists_.audioBitrate},
        };
        for (const auto& [value, list] : saved) {
            // A saved value replaces the profile's default only if this profile offers it;
            // otherwise the default stays selected.
            const int at = list->values.indexOf(value);
            if (at >= 0)
                list->currentIndex = list->defaultIndex = at;
        }
    });
    filling_ = true;
    size_->clear();
    ProduceParameterList& size = lists_.size;
    // A list that is empty or holds just "N/A" means that the profile has no frame size to choose.
    const bool usable = !size.values.isEmpty() && size.values != QStringList{QStringLiteral("N/A")};
    if (usable) {
        size_->addItems(size.values);
        // Searched before "Custom" is added, so that the row found is also the index in
        // size.values. With three sizes these are rows 0 to 2, and "Custom" is row 3.
        const int found = size_->findText(canvasText(), Qt::MatchFixedString);
        size_->addItem(LoadLangString(QStringLiteral("ProduceDetailedDlg"), QStringLiteral("IDS_VIDEO_SIZE_CUSTOM"),
                                      QStringLiteral("Custom")));
        // The project's size when the profile offers it, else a custom size.
        size.currentIndex = size.defaultIndex = found >= 0 ? found : -1;
    } else {
        // Says that the profile has no frame size, rather than showing blank.
        size_->addItem(produceWelcomePageNotAvailable());
    }
    filling_ = false;
}

// Brings the size controls and the four summary texts in line with lists_. It selects rows itself,
// so filling_ is set while the size controls change.
void CProduceWelcomePage::updateSummary()
{
    filling_ = true;
    ProduceParameterList& size = lists_.size;
    const bool usable = !size.values.isEmpty() && size.values.front() != QLatin1String("N/A");
    size_->setEnabled(usable);
    bool custom = false;
    // A negative index stands for a custom size: the last row is selected and the fields get the
    // size saved in the options.
    if (usable && size.currentIndex < 0) {
        size_->setCurrentIndex(size_->count() - 1);
        custom = true;
        QSize saved;
        withOptions(setup_.options, [&](CProduceOptions& o) { saved = parseSize(o.outputVideoFrameSize); });
        width_->setText(QString::number(saved.width()));
        height_->setText(QString::number(saved.height()));
    } else if (usable) {
        // An index past the values ends up on the last row, "Custom", which the next line
        // recognises.
        size_->setCurrentIndex(std::min(size.currentIndex, size_->count() - 1));
        custom = size_->currentIndex() == size_->count() - 1;
    } else {
        // The only row here is the "N/A" text, and the combo is disabled.
        size_->setCurrentIndex(0);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{width_, height_, times_})
        w->setVisible(custom);
    filling_ = false;

    lists_.fileExt = lists_.fileExt.toUpper();
    // The extension is already in upper case, so an exact match will do for it; codec names are
    // also matched as "n/a".
    auto shown = [](const QString& v, bool exactNa) {
        const bool na = v.isEmpty() || (exactNa ? v == QLatin1String("N/A") : v.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0);
        return na ? produceWelcomePageNotAvailable() : v;
    };
    const QString bitrate = chosenValue(lists_.videoBitrate);
    values_[0]->SetText(shown(lists_.fileExt, true));
    // The unit is added only to a real value: "400" becomes "400 kbps", while an empty text or
    // "N/A" shows the translated "N/A" alone.
    values_[1]->SetText(bitrate.isEmpty() || bitrate == QLatin1String("N/A") ? produceWelcomePageNotAvailable()
                                                                             : bitrate + QStringLiteral(" kbps"));
    values_[2]->SetText(shown(chosenValue(lists_.videoCodec), false));
    values_[3]->SetText(shown(chosenValue(lists_.audioCodec), false));
}

// Follows the order of the value slots, file format first, and not the order of the rows on the
// page.
QStringList CProduceWelcomePage::SummaryValues() const
{
    QStringList out;
    for (const CMoStatic* v : values_)
        out << v->GetText();
    return out;
}

bool CProduceWelcomePage::CustomSizeShown() const
{
    // isVisible() would be false for as long as the page itself is not shown; isHidden() tells
    // whether the field was hidden on purpose.
    return !width_->isHidden();
}

// Puts the project's rate and size over the saved ones, so that a new type or format starts from
// the project and not from the choices made for the last profile.
void CProduceWelcomePage::writeProjectDefaults()
{
    withOptions(setup_.options, [this](CProduceOptions& o) {
        o.outputVideoFrameRate = ProduceFrameRateText(setup_.frameRate);
        o.outputVideoFrameSize = QStringLiteral("%1x%2").arg(setup_.canvas.width()).arg(setup_.canvas.height());
    });
}

void CProduceWelcomePage::OnTypeChanged(int index)
{
    // A repeated choice of the same type is ignored, because going on would replace the saved rate
    // and size with the project's.
    if (index < 0 || index >= categoryIds_.size() || categoryIds_.at(index) == categoryId_)
        return;
    // Must run before applySavedChoices, which looks for the saved frame rate in the new profile's
    // list.
    writeProjectDefaults();
    typeIndex_ = index;
    categoryId_ = categoryIds_.at(index);
    fillFormats();
    loadProfile();
    applySavedChoices();
    updateSummary();
    withOptions(setup_.options, [this](CProduceOptions& o) { o.outputType = typeIndex_; });
}

void CProduceWelcomePage::OnFormatChanged(int index)
{
    if (index < 0)
        return;
    const QString name = format_->itemText(index);
    // Stops when the format has the remembered name, so the lists and any detailed settings in
    // them are kept.
    if (name.compare(formatName_, Qt::CaseInsensitive) == 0)
        return;
    // The combo has already moved to the new row when its signal arrives, so this loads the new
    // format's profile.
    loadProfile();
    formatName_ = name;
    withOptions(setup_.options, [&](CProduceOptions& o) { o.outputFormat = name; });
    writeProjectDefaults();
    applySavedChoices();
    updateSummary();
}

void CProduceWelcomePage::OnDetailedSettings()
{
    // The GIF dialog is the same window with the loops in place of the sound.
    CDlgProduceDetailedSetting dialog(lists_, setup_.options, setup_.dialogs, setup_.canvas, this, setup_.tipWindow);
    const int result = setup_.runDialog ? setup_.runDialog(dialog) : dialog.DoModal();
    // Any other result leaves the page's lists and summary as they are.
    if (result != dialogresult::IDOK)
        return;
    lists_ = dialog.Lists();
    updateSummary();
    // Taken after updateSummary, because the text is read from the size combo and the fields it
    // has just set. CommitChoices then does not ask about this size again.
    if (dialog.SizeConfirmed())
        confirmedSize_ = chosenSizeText();
}

void CProduceWelcomePage::OnSizeChanged(int index)
{
    if (index < 0)
        return;
    // For "Custom" this index is one past the last value: with four sizes it is 4. CommitChoices
    // turns it into -1.
    lists_.size.currentIndex = lists_.size.defaultIndex = index;
    const bool custom = index == size_->count() - 1;
    for (QWidget* w : std::initializer_list<QWidget*>{width_, height_, times_})
        w->setVisible(custom);
}

// Text that is no number counts as 0 and becomes the minimum. Each side is limited on its own, so
// "30" and "5000" give 52 and 4096.
QSize CProduceWelcomePage::CustomSize() const
{
    return QSize(std::clamp(width_->text().toInt(), kProduceWelcomePageMinSide, kProduceWelcomePageMaxSide),
                 std::clamp(height_->text().toInt(), kProduceWelcomePageMinSide, kProduceWelcomePageMaxSide));
}

QString CProduceWelcomePage::chosenSizeText() const
{
    // The enabled test is needed because the single "N/A" row of a disabled combo is also its last
    // row and would pass for "Custom".
    const bool custom = size_->isEnabled() && size_->currentIndex() == size_->count() - 1;
    const QSize customSize = CustomSize();
    return custom ? QStringLiteral("%1x%2").arg(customSize.width()).arg(customSize.height()) : size_->currentText();
}

// Asks first and writes afterwards, so a refused size leaves the options untouched. Without
// options nothing is stored and the result is still true.
bool CProduceWelcomePage::CommitChoices()
{
    const bool custom = size_->isEnabled() && size_->currentIndex() == size_->count() - 1;
    const QSize customSize = CustomSize();
    const QString chosen = chosenSizeText();
    const QString canvas = canvasText();
    // One choice is asked about once, here or in Detailed Settings.
    if (size_->isEnabled() && chosen.compare(canvas, Qt::CaseInsensitive) != 0 && setup_.dialogs
        && chosen.compare(confirmedSize_, Qt::CaseInsensitive) != 0) {
        if (!setup_.dialogs->ConfirmDimensions(this, canvas, chosen))
            return false;
        // Remembered so that a second commit with the same size goes through without a question;
        // another size asks again.
        confirmedSize_ = chosen;
    }
    ProduceParameterList& size = lists_.size;
    withOptions(setup_.options, [&](CProduceOptions& o) {
        o.outputVideoCodec = chosenValue(lists_.videoCodec);
        o.outputVideoBitrate = chosenValue(lists_.videoBitrate);
        o.outputVideoFrameRate = chosenValue(lists_.videoFrameRate);
        o.outputAudioBitrate = chosenValue(lists_.audioBitrate);
        o.outputAudioChannel = chosenValue(lists_.audioChannels);
        o.outputAudioCodec = chosenValue(lists_.audioCodec);
        o.outputAudioSampleRate = chosenValue(lists_.audioSampleRate);
        // An index without an entry in size.values is stored like a custom size, from the two
        // fields. Otherwise the profile's own text is stored.
        if (custom || size.currentIndex < 0 || size.currentIndex >= size.values.size()) {
            size.currentIndex = size.defaultIndex = -1;
            o.outputVideoFrameSize = QStringLiteral("%1x%2").arg(customSize.width()).arg(customSize.height());
        } else {
            o.outputVideoFrameSize = size.values.at(size.currentIndex);
        }
    });
    return true;
}

void CProduceWelcomePage::resizeEvent(QResizeEvent*)
{
    const int right = width();
    auto X = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleYStep(v); };
    title_->setGeometry(0, Y(40), right, Y(20));
    int row = Y(100);
    CMoComboBox* combos[] = {type_, format_, size_};
    // The three lists share one column, wide enough for their longest
    // names, which grows to the left as far as the labels' text allows.
    const int comboRight = right - X(40);
    // In unscaled units, a page 420 wide has its right edge at 380. With a left limit of 148 there
    // are 232 units: a column of 200 fits, one of 300 is cut to 232.
    const int comboWidth = std::min(comboColumnWidth(), comboRight - comboColumnLeftLimit());
    for (int i = 0; i < 3; ++i, row += Y(30)) {
        labels_[std::size_t(i)]->setGeometry(X(40), row, X(150), Y(20));
        combos[i]->setGeometry(comboRight - comboWidth, row - Y(2), comboWidth, Y(24));
    }
    // Read after the loop has placed the size combo, since the custom fields line up under it.
    const QRect combo = size_->geometry();
    const int customTop = combo.top() + Y(34);
    const int fifth = combo.width() / 5;
    width_->setGeometry(combo.left(), customTop, 2 * fifth, Y(19));
    times_->setGeometry(combo.left() + 2 * fifth, customTop, fifth, Y(19));
    // Takes the rest of the width, so rounding leaves no gap: 203 gives 80, 40 and 83.
    height_->setGeometry(combo.left() + 3 * fifth, customTop, combo.width() - 3 * fifth, Y(19));
    row = customTop + Y(59);
    // The summary: bitrate, video codec, audio codec, then the file format.
    const int order[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i, row += Y(30)) {
        labels_[std::size_t(3 + i)]->setGeometry(X(40), row, X(150), Y(20));
        values_[std::size_t(order[i])]->setGeometry(right - X(190), row, X(150), Y(20));
    }
    // The loop has already stepped one row too far; taking that back puts the button 50 units
    // below the last summary row.
    detail_->setGeometry(right - X(190), row - Y(30) + Y(50), X(150), X(24));
}

void CProduceWelcomePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(CColorScheme::DialogBack()));
    // From the labels' edge to 42 units short of the right, as wide as the
    // page has become.
    const int lineWidth = std::max(CDpiHelper::ScaleXStep(338), width() - CDpiHelper::ScaleXStep(82));
    // The lines fall between the blocks that resizeEvent lays out: title and lists, custom size
    // and summary, summary and button.
    for (int y : {83, 230, 374})
        p.fillRect(CDpiHelper::ScaleXStep(40), CDpiHelper::ScaleYStep(y), lineWidth, CDpiHelper::ScaleYStep(1),
                   platform::colorFromColorref(CColorScheme::GroupBoxBack()));
}

// The three combos share the width of the widest, with 200 units as the least.
int CProduceWelcomePage::comboColumnWidth() const
{
    int widest = CDpiHelper::ScaleXStep(200);
    for (const CMoComboBox* combo : {type_, format_, size_})
        widest = std::max(widest, combo->WidthForItems());
    return widest;
}

// The column may start 8 units after the longest of the three combo labels, which themselves begin
// at 40.
int CProduceWelcomePage::comboColumnLeftLimit() const
{
    int labelText = 0;
    for (std::size_t i = 0; i < 3; ++i)
        labelText = std::max(labelText, labels_[i]->fontMetrics().horizontalAdvance(labels_[i]->GetText()));
    return CDpiHelper::ScaleXStep(40) + labelText + CDpiHelper::ScaleXStep(8);
}

// The width at which resizeEvent need not cut the column: a limit of 148 and a column of 300 give
// 488, and 448 - 148 leaves the full 300.
int CProduceWelcomePage::PreferredWidth() const
{
    return std::max(CDpiHelper::ScaleXStep(420),
                    comboColumnLeftLimit() + comboColumnWidth() + CDpiHelper::ScaleXStep(40));
}

void CProduceWelcomePage::keyPressEvent(QKeyEvent* event)
{
    if (IsWizardKey(event)) {
        // Accepting the event stops it from travelling on to the parent widgets after the signal
        // has reported the key.
        emit wizardKey(event->key());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
