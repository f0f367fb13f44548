#include "recorder/CCaptionPromptDlg.h"

#include "core/CDpiHelper.h"
#include "recorder/CAnnotationOptions.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/COptionPageBase.h"
#include "recorder/CPixaltoCaptureApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace recorder {

namespace {

void centre(QWidget* dialog)
{
    const QRect area = dialog->parentWidget() ? dialog->parentWidget()->geometry()
                       : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect();
    if (area.isValid())
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

QPushButton* button(QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setStyleSheet(RecorderButtonStyle());
    b->setAutoDefault(false);
    return b;
}

} // namespace

CCaptionPromptDlg::CCaptionPromptDlg(RecorderPageContext context, QWidget* parent)
    : CCustomBaseDlg(parent, context.app ? context.app->GetLanguageFile() : QString()), context_(context)
{
    text_ = new QComboBox(this);
    text_->setEditable(true);
    text_->setStyleSheet(QStringLiteral("QComboBox { background: #141a20; color: white; border: 1px solid #0e101c; }"));
    options_ = button(this);
    ok_ = button(this);
    cancel_ = button(this);
    connect(options_, &QPushButton::clicked, this, [this] {
        CCaptionPromptOptionDlg options(context_);
        if (context_.app)
            options.SetCloseButtonImage(context_.app->GetTwoStateButtonSkin());
        options.SetPreviewText(text_->currentText());
        options.DoModal();
    });
    connect(ok_, &QPushButton::clicked, this, [this] { onOK(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(dialogresult::IDCANCEL); });
    EnsureInitialised();
}

void CCaptionPromptDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(Text("CaptionPromptDlg", "IDS_STATIC_CAPTION_PROMPT_TITLE", "Pixalto Velmora Video Recorder"));
    options_->setText(Text("CaptionPromptDlg", "IDS_STATIC_CAPTION_PROMPT_OPTION", "Options"));
    ok_->setText(Text("CaptionPromptDlg", "IDS_STATIC_CAPTION_PROMPT_OK", "OK"));
    cancel_->setText(Text("CaptionPromptDlg", "IDS_STATIC_CAPTION_PROMPT_CANCEL", "Cancel"));
    COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->GetCaptionList(&list_);
    text_->addItems(list_);
    text_->setCurrentIndex(0);
    resize(CDpiHelper::ScaleX(400), CDpiHelper::ScaleY(120));
    centre(this);
}

void CCaptionPromptDlg::OnSize(int w, int h)
{
    CCustomBaseDlg::OnSize(w, h);
    auto sx = [](int v) { return CDpiHelper::ScaleX(v); };
    auto sy = [](int v) { return CDpiHelper::ScaleY(v); };
    text_->setGeometry(sx(15), CDpiHelper::ScaleYStep(30) + sy(12), w - 2 * sx(15), sy(22));
    const int y = h - sy(12) - sy(23);
    options_->setGeometry(sx(15), y, sx(75), sy(23));
    cancel_->setGeometry(w - sx(15) - sx(75), y, sx(75), sy(23));
    ok_->setGeometry(w - sx(15) - 2 * sx(75) - sx(10), y, sx(75), sy(23));
}

void CCaptionPromptDlg::onOK()
{
    const QString text = text_->currentText();
    // An empty caption is no caption: the list keeps what it had.
    if (!text.isEmpty())
        COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())
            ->SetCaptionList(CAnnotationOptions::WithCaptionFirst(list_, text));
    done(dialogresult::IDOK);
}

void CCaptionPromptDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == ok_)
            onOK();
        else if (focusWidget() == cancel_)
            done(dialogresult::IDCANCEL);
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}

CCaptionPromptOptionDlg::CCaptionPromptOptionDlg(RecorderPageContext context, QWidget* parent)
    : CCustomBaseDlg(parent, context.app ? context.app->GetLanguageFile() : QString()), context_(context)
{
    setStyleSheet(QStringLiteral("QCheckBox { color: #aab0b5; }") + RecorderButtonStyle());
    positions_ = new PositionGrid(context_.app->GetFourStateButtonSkin(), this);
    font_ = button(this);
    back_ = button(this);
    transparent_ = new QCheckBox(this);
    preview_ = new CMoTextPosWnd(this);
    ok_ = button(this);
    cancel_ = button(this);
    {
        COptionsGroupLock<CAnnotationOptions> a(context_.app->GetOptions()->GetAnnotationOptions());
        positionBefore_ = a->GetCaptionPosition();
        positions_->SelectPosition(a->GetCaptionPosition());
        transparent_->setChecked(a->GetCaptionBkTransparent() != 0);
        fontRecord_ = a->GetCaptionFont();
        textColour_ = unsigned(a->GetCaptionFontColor());
        backColour_ = unsigned(a->GetCaptionBkColor());
    }
    preview_->SetPosition(positions_->selected());
    preview_->SetFont(fontRecord_);
    preview_->SetTextColor(textColour_);
    preview_->SetBackColor(backColour_);
    preview_->SetTransparent(transparent_->isChecked());
    connect(positions_, &PositionGrid::positionClicked, this, [this](int code) {
        COptionsGroupLock<CAnnotationOptions>(context_.app->GetOptions()->GetAnnotationOptions())->SetCaptionPosition(code);
        preview_->SetPosition(code);
    });
    connect(font_, &QPushButton::clicked, this, [this] {
        if (const auto chosen = context_.choosers->ChooseFont(this, {fontRecord_, textColour_})) {
            fontRecord_ = chosen->font;
            textColour_ = chosen->colour;
            preview_->SetFont(fontRecord_);
            preview_->SetTextColor(textColour_);
        }
    });
    connect(back_, &QPushButton::clicked, this, [this] {
        if (const auto chosen = context_.choosers->ChooseColour(this, backColour_)) {
            backColour_ = *chosen;
            preview_->SetBackColor(backColour_);
        }
    });
    connect(transparent_, &QCheckBox::toggled, preview_, &CMoTextPosWnd::SetTransparent);
    connect(ok_, &QPushButton::clicked, this, [this] { onOK(); });
    connect(cancel_, &QPushButton::clicked, this, &CCaptionPromptOptionDlg::reject);
    EnsureInitialised();
}

CCaptionPromptOptionDlg::~CCaptionPromptOptionDlg() = default;

void CCaptionPromptOptionDlg::SetPreviewText(const QString& text)
{
    preview_->SetText(text);
}

void CCaptionPromptOptionDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    const char* s = "CaptionPromptOptionDlg";
    setWindowTitle(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_TITLE", "Caption Options"));
    font_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_FONT", "Font"));
    back_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_BACKGROUND", "Background Color"));
    transparent_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_TEXT_TRANSPARENT", "Transparent background"));
    ok_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_OK", "OK"));
    cancel_->setText(Text(s, "IDS_STATIC_CAPTION_PROMPT_OPTION_CANCEL", "Cancel"));
    resize(CDpiHelper::ScaleX(438), CDpiHelper::ScaleY(404));
    centre(this);
}

void CCaptionPromptOptionDlg::OnSize(int w, int h)
{
    CCustomBaseDlg::OnSize(w, h);
    auto sx = [](int v) { return CDpiHelper::ScaleX(v); };
    auto sy = [](int v) { return CDpiHelper::ScaleY(v); };
    const int top = CDpiHelper::ScaleYStep(30) + sy(15);
    positions_->setGeometry(sx(20), top, sx(78), sy(78));
    font_->setGeometry(sx(130), top, sx(140), sy(23));
    back_->setGeometry(sx(130), top + sy(30), sx(140), sy(23));
    transparent_->setGeometry(sx(130), top + sy(60), w - sx(150), sy(20));
    preview_->setGeometry(sx(20), top + sy(95), w - sx(40), h - (top + sy(95)) - sy(55));
    const int y = h - sy(15) - sy(23);
    cancel_->setGeometry(w - sx(20) - sx(75), y, sx(75), sy(23));
    ok_->setGeometry(w - sx(20) - 2 * sx(75) - sx(10), y, sx(75), sy(23));
}

void CCaptionPromptOptionDlg::onOK()
{
    COptionsGroupLock<CAnnotationOptions> a(context_.app->GetOptions()->GetAnnotationOptions());
    a->SetCaptionFont(fontRecord_);
    a->SetCaptionBkColor(int(backColour_));
    a->SetCaptionFontColor(int(textColour_));
    a->SetCaptionBkTransparent(transparent_->isChecked());
    done(dialogresult::IDOK);
}

void CCaptionPromptOptionDlg::reject()
{
    // A clicked position was stored at once; Cancel takes it back too.
    COptionsGroupLock<CAnnotationOptions> a(context_.app->GetOptions()->GetAnnotationOptions());
    a->SetCaptionPosition(positionBefore_);
    CCustomBaseDlg::reject();
}

void CCaptionPromptOptionDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (focusWidget() == ok_)
            onOK();
        else if (focusWidget() == cancel_)
            reject();
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}

} // namespace recorder
