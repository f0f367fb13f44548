#include "recorder/CInputDlg.h"

#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/RecorderTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace recorder {

namespace {
const char* const kSection = "InputOptionDlg";
}

CInputDlg::CInputDlg(RecorderPageContext context, QWidget* parent) : COptionPageBase(context, parent)
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(5, 5, 5, 5);
    QGroupBox* video = Group(Text(kSection, "IDS_STATIC_INPUT_OPTION_VIDEO_GROUP", "Video"));
    auto* videoForm = new QFormLayout(video);
    frameRates_ = new QComboBox(video);
    videoForm->addRow(Text(kSection, "IDS_STATIC_INPUT_OPTION_LIMIT_RATE", "Limit screen recording frame rate to:"),
                      frameRates_);
    page->addWidget(video);
    audio_ = Group(Text(kSection, "IDS_STATIC_INPUT_OPTION_AUDIO_GROUP", "Audio"));
    auto* audioForm = new QFormLayout(audio_);
    formats_ = new QComboBox(audio_);
    properties_ = new QComboBox(audio_);
    audioForm->addRow(Text(kSection, "IDS_STATIC_INPUT_OPTION_AUDIO_FORMAT", "Format:"), formats_);
    audioForm->addRow(Text(kSection, "IDS_STATIC_INPUT_OPTION_AUDIO_PROPERTY", "Property:"), properties_);
    page->addWidget(audio_);
    audio_->hide();
    page->addStretch();

    const QString fps = Text(kSection, "IDS_STATIC_INPUT_OPTION_FPS", "fps");
    for (int rate : {120, 60, 30, 15, 10, 1})
        frameRates_->addItem(QStringLiteral("%1 ").arg(rate) + fps);

    OptionsHolderRef holder = context_.app->GetOptions()->GetInputOptions();
    int frameRate = 0, format = 0, property = 0;
    {
        COptionsGroupLock<CInputOptions> g(holder);
        frameRate = g->GetVideoFrameRateSel();
        format = g->GetAudioFormatSel();
        property = g->GetAudioPropertySel();
    }
    frameRates_->setCurrentIndex(frameRate >= 0 && frameRate < frameRates_->count() ? frameRate : 0);
    // The index file is read afresh each time the page is made.
    lists_.LoadIndex(CAudioProfileLists::IndexFile(context_.app->GetProgramFolder()));
    formats_->addItems(lists_.FormatTexts());
    const QString formatText = lists_.FormatTextAt(format);
    propertyKeys_ = lists_.PropertyKeys(formatText);
    for (const QString& key : propertyKeys_)
        properties_->addItem(LoadLanguageString(formatText, key, key, context_.app->GetLanguageFile()));
    formats_->setCurrentIndex(format >= 0 && format < formats_->count() ? format : (formats_->count() ? 0 : -1));
    properties_->setCurrentIndex(property >= 0 && property < properties_->count() ? property
                                                                                     : (properties_->count() ? 0 : -1));
}

bool CInputDlg::ApplyToOptions()
{
    InputSelection s;
    s.frameRateIndex = frameRates_->currentIndex();
    s.formatIndex = formats_->currentIndex();
    s.formatText = formats_->currentText();
    s.propertyIndex = properties_->currentIndex();
    s.propertyKeys = propertyKeys_;
    ApplyInputSelection(context_.app->GetOptions()->GetInputOptions(),
                        CAudioProfileLists::DataFile(context_.app->GetProgramFolder()), s);
    return true;
}

} // namespace recorder
