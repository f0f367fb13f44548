/*
 * Stores the look of a text element as a named preset, together with a small PNG picture of it.
 * The dialog collects the name, and OnOK() takes it through a chain of checks in which each
 * refusal returns with the dialog still open. When the name passes, SaveTextAsCustom() renders the
 * picture, builds a style that stands on its own and hands both to the preset manager. That
 * function does not depend on the dialog and reports failure through its return value and an
 * optional error text.
 */
#include "text/CTextSaveWnd.h"

#include "composition/ElementPicture.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/CTextStylePresetManager.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <cmath>

namespace {

// The English text is read as UTF-8, so literals here may hold characters beyond ASCII.
QString text(const char* section, const char* key, const char* english)
{
    return LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(english));
}

// Compared with the length of the whole path in UTF-16 units: 260 still passes, 261 is refused.
constexpr int kMaxPathLength = 260;

} // namespace

bool SaveTextAsCustom(const std::shared_ptr<CTText>& element, const QString& name, QString* error)
{
    CPropertyController* c = element ? element->GetController() : nullptr;
    const auto property = c ? c->GetTextProperty() : nullptr;
    // error may be null, so each place that writes to it tests it first.
    if (!property || !property->GetStyle()) {
        if (error)
            *error = QStringLiteral("no text to save");
        return false;
    }
    // The picture is the text as the canvas composes it, effects included.
    ElementPictureSources sources;
    const ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    sources.project = QSize(canvas.width, canvas.height);
    const QImage picture = RenderElementPicture(element, QSize(120, 70), sources);
    QByteArray png;
    QBuffer buffer(&png);
    // The tests run left to right and stop at the first failure, so a null picture is never
    // encoded. On success the PNG bytes are in png, which the buffer writes into.
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("the preset's picture could not be made");
        return false;
    }
    // A local copy, so that the changes below do not reach the element on the canvas.
    CTextStyleData style;
    style.CopyFrom(*property->GetStyle());
    const ImageTransform& t = property->GetTransform()->transform;
    // Blend mode and opacity belong to the controller and the transform, not to the element's
    // style. Without these two lines the preset would lose them.
    style.blendMode = c->blendMode;
    style.opacity = property->GetTransform()->opacity;
    // The element's scale is folded into the frame.
    style.editFrameWidth = int(std::ceil(float(style.editFrameWidth) * t.xScale));
    // Rounded up so that the frame never gets smaller than the scaled size: a height of 101 at a
    // scale of 1.5 is 151.5 and becomes 152.
    style.editFrameHeight = int(std::ceil(float(style.editFrameHeight) * t.yScale));
    // The frame now contains the scale. Leaving the factors in the copy would count it twice.
    style.xScale = style.yScale = 1.0f;
    if (!CTextStylePresetManager::Instance().SaveCustom(style, name, png, error))
        return false;
    // Reached after a successful save. An element without a document still counts as saved; there
    // is just nobody to notify.
    if (const auto doc = element->GetDocument())
        NotifyTextLibraryChanged(*doc);
    return true;
}

CTextSaveWnd::CTextSaveWnd(std::shared_ptr<CTText> element, QWidget* parent)
    : CCustomBaseDlg(parent), element_(std::move(element))
{
    setWindowTitle(text("TextWnd", "IDS_TEXT_SAVE_AS_WND_TITLE", "New Preset"));
    label_ = new CMoStatic(this);
    label_->SetBackColor(CColorScheme::DialogBack());
    label_->SetTextColors(CColorScheme::DialogText(), CColorScheme::DialogText());
    label_->SetText(text("TextWnd", "IDC_TEXT_SAVE_AS_WND_WARNING", "Enter a name for this preset:"));
    edit_ = new CMoNumberEdit(this);
    // The control is a number edit by type; this mode lets it take a name.
    edit_->SetMode(CMoNumberEdit::FreeText);
    edit_->SetText(text("TextWnd", "IDC_TEXT_SAVE_AS_DEFAULT_NAME", "My preset 1"));
    ok_ = new QPushButton(text("Common", "IDS_APP_OK", "OK"), this);
    cancel_ = new QPushButton(text("Common", "IDS_APP_CANCEL", "Cancel"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(edit_, &QLineEdit::returnPressed, this, [this] { OnOK(); });
    resize(CDpiHelper::ScaleX(400), CDpiHelper::ScaleY(192));
}

bool CTextSaveWnd::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    if (parentWidget())
        move(parentWidget()->mapToGlobal(parentWidget()->rect().center()) - rect().center());
    // With the suggested name selected, the first key typed replaces it.
    edit_->setFocus();
    edit_->selectAll();
    return true;
}

void CTextSaveWnd::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    auto X = [](int v) { return CDpiHelper::ScaleX(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleY(v); };
    // The layout is built from the bottom up. Unscaled at 400 by 192, the buttons start at 154,
    // the edit at 100 and the label at 50.
    const int buttonTop = height - Y(15) - Y(23);
    auto widthOf = [&](QPushButton* b) { return std::max(X(75), b->fontMetrics().horizontalAdvance(b->text()) + X(10)); };
    const int cancelWidth = widthOf(cancel_), okWidth = widthOf(ok_);
    cancel_->setGeometry(width - X(15) - cancelWidth, buttonTop, cancelWidth, Y(23));
    // Reads the position of Cancel, so Cancel has to be placed first.
    ok_->setGeometry(cancel_->x() - X(12) - okWidth, buttonTop, okWidth, Y(23));
    const int editTop = buttonTop - Y(32) - Y(22);
    edit_->setGeometry(X(15), editTop, width - 2 * X(15), Y(22));
    label_->setGeometry(X(15), editTop - Y(15) - Y(35), width - 2 * X(15), Y(35));
}

void CTextSaveWnd::paintEvent(QPaintEvent* event)
{
    // The base class paints first, or its background would cover the line. The line is measured
    // from the OK button, so it stays above the buttons after a resize.
    CCustomBaseDlg::paintEvent(event);
    QPainter painter(this);
    const int y = ok_->y() - CDpiHelper::ScaleY(14);
    painter.fillRect(QRect(1, y, width() - 2, 1), Qt::black);
}

int CTextSaveWnd::ask(const QString& message, int buttonSet)
{
    // A handler set by SetAsk() replaces the message box entirely, so it must return the same
    // answer codes.
    if (ask_)
        return ask_(message, buttonSet);
    CCustomMsgBox box(this);
    box.text = message;
    box.caption = QStringLiteral("Velmora");
    box.buttonSet = buttonSet;
    if (SkinPicture* warning = CSkinResources::MsgWarning())
        box.icon = &warning->bitmap;
    return box.DoModal();
}

void CTextSaveWnd::OnOK()
{
    const QString name = edit_->text();
    if (name.isEmpty()) {
        ask(text("TextWnd", "IDC_TEXT_SAVE_AS_NAME_EMPTY", "The name cannot be empty."), CCustomMsgBox::MsgBoxOk);
        return;
    }
    if (!CTextStylePresetManager::IsValidPresetName(name)) {
        ask(text("Common", "IDS_COMMON_EDIT_WARNING_NAME_INVALID",
                 "A file name can't contain any of the following characters:")
                + u'\n'
                + text("Common", "IDS_COMMON_EDIT_WARNING_NAME_INVALID_CHARACTERS", "\\ / : * ? \" < > |"),
            CCustomMsgBox::MsgBoxOk);
        return;
    }
    CTextStylePresetManager& presets = CTextStylePresetManager::Instance();
    // This refusal is final, whereas the name of an existing Custom preset may be overwritten
    // after the question below.
    if (!presets.IsNameFree(name)) {
        ask(text("TextWnd", "IDC_TEXT_SAVE_AS_NAME_OCCUPIED",
                 "The name is already being used by default, please use another name."),
            CCustomMsgBox::MsgBoxOk);
        return;
    }
    const QString json = CTextStylePresetManager::CustomJsonPath(name);
    if (json.isEmpty()) {
        accept();
        return;
    }
    // The full path is measured, so a name that fits under a short folder may be refused under a
    // long one.
    if (json.size() > kMaxPathLength) {
        ask(text("Common", "IDS_COMMON_EDIT_WARNING_TEXT_TEMPLATE_NAME_TOO_LONG",
                 "Please choose a shorter name and try again."),
            CCustomMsgBox::MsgBoxOk);
        return;
    }
    // Compares without regard to case and among Custom presets alone: "glow" counts as taken when
    // "Glow" exists.
    const bool taken = std::any_of(presets.GetAll().begin(), presets.GetAll().end(), [&](const TextItemPtr& i) {
        return i->folderKind == TextStyleKind::Custom && i->style->name.compare(name, Qt::CaseInsensitive) == 0;
    });
    // A file on disk is enough to ask, even if the loaded list has no such preset. Any answer but
    // Yes goes back to the dialog with nothing written.
    if ((taken || QFileInfo::exists(json))
        && ask(text("TextWnd", "IDC_TEXT_SAVE_AS_OVERWRITE",
                    "This name is already being used. Overwrite existing preset?"),
               CCustomMsgBox::MsgBoxYesNo)
            != dialogresult::IDYES)
        return;
    QString error;
    if (!SaveTextAsCustom(element_, name, &error)) {
        // The old preset of the name is still there.
        ask(text("TextWnd", "IDS_TEXT_SAVE_AS_FAILED", "The preset could not be saved: %1").arg(error),
            CCustomMsgBox::MsgBoxOk);
        return;
    }
    accept();
}
