/*
 * Builds an options page that offers a screen recording frame rate and keeps a hidden set of audio
 * lists beside it. The constructor creates the controls, copies the stored selections out of the
 * options, and fills and selects the lists from them. resizeEvent lays everything out again for
 * the current width. Nothing is written back until ApplyToOptions gathers the current selections
 * and hands them on in one call.
 */
#include "recorder/CInputDlg.h"

#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/RecorderTexts.h"

#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoStatic.h"

#include <QGroupBox>
#include <QResizeEvent>

namespace recorder {

namespace {
const char* const kInputSection = "InputOptionDlg";
}

CInputDlg::CInputDlg(RecorderPageContext context, QWidget* parent) : COptionPageBase(context, parent)
{
    video_ = Group(Text(kInputSection, "IDS_STATIC_INPUT_OPTION_VIDEO_GROUP", "Video"));
    rateLabel_ = Label(Text(kInputSection, "IDS_STATIC_INPUT_OPTION_LIMIT_RATE", "Limit screen recording frame rate to:"));
    rateLabel_->SetAlignLeft(false); // wraps
    frameRates_ = DropList();
    // The audio controls are filled and kept, all hidden with their frame.
    audio_ = Group(Text(kInputSection, "IDS_STATIC_INPUT_OPTION_AUDIO_GROUP", "Audio"));
    formatLabel_ = Label(Text(kInputSection, "IDS_STATIC_INPUT_OPTION_AUDIO_FORMAT", "Format:"));
    formats_ = DropList();
    propertyLabel_ = Label(Text(kInputSection, "IDS_STATIC_INPUT_OPTION_AUDIO_PROPERTY", "Property:"));
    properties_ = DropList();
    // The casts give the braced list a single element type; widgets of different classes would not
    // deduce one.
    for (QWidget* w : {static_cast<QWidget*>(audio_), static_cast<QWidget*>(formatLabel_),
                       static_cast<QWidget*>(formats_), static_cast<QWidget*>(propertyLabel_),
                       static_cast<QWidget*>(properties_)})
        w->hide();
    for (QWidget* group : {audio_, video_})
        group->lower();

    const QString fps = Text(kInputSection, "IDS_STATIC_INPUT_OPTION_FPS", "fps");
    // The options store the position in this list, not the rate: index 2 means 30 fps. Reordering
    // or inserting rates would change the meaning of saved settings.
    for (int rate : {120, 60, 30, 15, 10, 1})
        frameRates_->addItem(QStringLiteral("%1 ").arg(rate) + fps);

    OptionsHolderRef holder = context_.app->GetOptions()->GetInputOptions();
    int frameRate = 0, format = 0, property = 0;
    {
        // The selections are copied to locals so that the group's lock is released before the
        // lists are filled.
        COptionsGroupLock<CInputOptions> g(holder);
        frameRate = g->GetVideoFrameRateSel();
        format = g->GetAudioFormatSel();
        property = g->GetAudioPropertySel();
    }
    // A stored index outside the list falls back to the first entry, 120 fps.
    frameRates_->setCurrentIndex(frameRate >= 0 && frameRate < frameRates_->count() ? frameRate : 0);
    // The index file is read afresh each time the page is made.
    lists_.LoadIndex(CAudioProfileLists::IndexFile(context_.app->GetProgramFolder()));
    formats_->addItems(lists_.FormatTexts());
    const QString formatText = lists_.FormatTextAt(format);
    propertyKeys_ = lists_.PropertyKeys(formatText);
    // The list shows translated texts, while propertyKeys_ keeps the untranslated keys in the same
    // order, so one index serves both.
    for (const QString& key : propertyKeys_)
        properties_->addItem(LoadLanguageString(formatText, key, key, context_.app->GetLanguageFile()));
    // An empty list gets -1, Qt's index for no selection; otherwise a bad index becomes 0.
    formats_->setCurrentIndex(format >= 0 && format < formats_->count() ? format : (formats_->count() ? 0 : -1));
    properties_->setCurrentIndex(property >= 0 && property < properties_->count() ? property
                                                                                     : (properties_->count() ? 0 : -1));
}

void CInputDlg::resizeEvent(QResizeEvent* event)
{
    COptionPageBase::resizeEvent(event);
    // With a client width of 400, R is 395: the rate list starts at 21 and is 358 wide, the format
    // list starts at 91 and is 288 wide, so both end at 379.
    const int L = 5, T = 5, R = ClientWidth96() - 5;
    Place(video_, L, T, R - L, 97);
    Place(rateLabel_, L + 16, T + 29, R - 16 - (L + 16), 30);
    Place(frameRates_, L + 16, T + 65, R - 16 - (L + 16), 22);
    Place(audio_, L, T + 117, R - L, 95);
    Place(formatLabel_, L + 16, T + 144, 70, 22);
    Place(formats_, L + 86, T + 144, R - 16 - (L + 86), 22);
    Place(propertyLabel_, L + 16, T + 177, 70, 22);
    Place(properties_, L + 86, T + 177, R - 16 - (L + 86), 22);
}

bool CInputDlg::ApplyToOptions()
{
    InputSelection s;
    s.frameRateIndex = frameRates_->currentIndex();
    s.formatIndex = formats_->currentIndex();
    s.formatText = formats_->currentText();
    s.propertyIndex = properties_->currentIndex();
    // The keys go along because the property list itself holds only translated texts.
    s.propertyKeys = propertyKeys_;
    ApplyInputSelection(context_.app->GetOptions()->GetInputOptions(),
                        CAudioProfileLists::DataFile(context_.app->GetProgramFolder()), s);
    return true;
}

} // namespace recorder
