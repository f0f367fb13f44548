/*
 * Collects the name and folder of the produced file and decides whether the path can be used.
 * folder_ is the value that counts and the edit mirrors it: SetFolder writes both, while typing
 * updates folder_ alone. SetExtension must come before GetOutputPath, which joins folder, name and
 * extension. ValidateAndPrepare checks the texts first and then the disk, asking the user through
 * dialogs_ where a choice is needed.
 */
#include "produce/CProduceSavePage.h"

#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "produce/ProduceDialogs.h"
#include "produce/ProduceWidgets.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoStatic.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <climits>

namespace {

QString produceSavePageText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProduceSavePage"), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString common(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("Common"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// NAME_MAX leaves out the closing null and PATH_MAX counts it, hence the two different comparisons
// below. On Linux a component of 255 bytes passes, and so does a path of 4095, but not one of
// 4096.
constexpr int kNameMaxBytes = NAME_MAX;
constexpr int kPathMaxBytes = PATH_MAX;
const QString kForbidden = QStringLiteral("*|<>\\?/:\"");

// The overwrite prompt may place the path with one "%s"; nothing else in a
// translated text is read as a placeholder.
QString fillPath(QString prompt, const QString& path)
{
    // Replaced only when the mark occurs exactly once; a prompt with none or with two is returned
    // as it is.
    const int at = prompt.indexOf(QLatin1String("%s"));
    if (at >= 0 && prompt.indexOf(QLatin1String("%s"), at + 2) < 0)
        prompt.replace(at, 2, path);
    return prompt;
}

QString folderOf(const QString& path)
{
    // The slash is kept: "/home/a/clip.mp4" gives "/home/a/", and a path without a slash gives an
    // empty text.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

// Looks at the text alone. "~/Videos" counts as relative, because nothing here expands the tilde.
QString ProduceFolderProblem(const QString& folder)
{
    if (folder.isEmpty())
        return produceSavePageText("IDS_STATIC_FOLDER_EMPTY", "Choose the folder to produce into.");
    if (QDir::isRelativePath(folder))
        return produceSavePageText("IDS_STATIC_FOLDER_RELATIVE", "Type the full path of the folder, starting with /.");
    return QString();
}

QString ProduceNameProblem(const QString& name, const QString& fullPath)
{
    if (name.isEmpty())
        return produceSavePageText("IDS_INVALID_FILE_NAME", "The file name cannot be empty!");
    // The slash is among the forbidden characters, so a name cannot lead into another folder.
    // Codes below 0x20, such as tab and newline, are refused too.
    for (QChar c : name)
        if (kForbidden.contains(c) || c.unicode() < 0x20)
            return common("IDS_COMMON_EDIT_WARNING_NAME_INVALID",
                          "A file name can't contain any of the following characters:")
                + QLatin1Char('\n')
                + common("IDS_COMMON_EDIT_WARNING_NAME_INVALID_CHARACTERS", "\\ / : * ? \" < > |");
    const QString tooLong = common("IDS_COMMON_EDIT_WARNING_PRODUCE_NAME_TOO_LONG",
                                   "The file name and path is too long. Try again with a shorter name or path.");
    if (fullPath.toUtf8().size() >= kPathMaxBytes)
        return tooLong;
    // Checks the folders as well as the file name, which has its extension here. Bytes count, not
    // letters: a name of 130 two-byte letters takes 260 bytes and is too long.
    for (const QString& part : fullPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part.toUtf8().size() > kNameMaxBytes)
            return tooLong;
    return QString();
}

// Builds the widgets and picks the first folder. The folder edit is watched through textEdited,
// which fires for typing but not for setText, so SetFolder does not come back through the handler
// and trim the path.
CProduceSavePage::CProduceSavePage(COptions* options, IProduceDialogs* dialogs, QWidget* parent)
    : QWidget(parent), options_(options), dialogs_(dialogs)
{
    group_ = new CMoGroupBox(this);
    group_->SetTitle(produceSavePageText("IDS_GROUP_FOLDER", "File Name and Folder"), CColorScheme::GroupBoxBack(),
                     CColorScheme::GroupBoxText());
    nameLabel_ = new CMoStatic(this);
    nameLabel_->SetText(produceSavePageText("IDS_STATIC_NAME", "Name:"));
    folderLabel_ = new CMoStatic(this);
    folderLabel_->SetText(produceSavePageText("IDS_STATIC_FOLDER", "Folder:"));
    for (CMoStatic* label : {nameLabel_, folderLabel_}) {
        label->SetBackColor(CColorScheme::DialogBack());
        label->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    }
    name_ = new QLineEdit(this);
    folderEdit_ = new QLineEdit(this);
    for (QLineEdit* e : {name_, folderEdit_})
        StyleProduceEdit(e);
    // A typed folder counts as much as a browsed one.
    connect(folderEdit_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { folder_ = QDir::fromNativeSeparators(typed.trimmed()); });
    browse_ = MakeProduceButton(produceSavePageText("IDS_BUTTON_BROWSE", "Browse"), this);
    connect(browse_, &QPushButton::clicked, this, &CProduceSavePage::OnBrowse);

    // The remembered folder, made again when it has gone; the documents
    // folder when it cannot be.
    QString folder = GetDefaultDocumentsFolder();
    if (options_) {
        // The lock lasts only for this block, so the group is free again before the disk is
        // touched.
        COptionsGroupLock<CGenericOptions> generic(options_->Get<CGenericOptions>());
        if (const CGenericOptions* g = generic.Get(); g && !g->outputFolder.isEmpty())
            folder = g->outputFolder;
    }
    // mkpath also makes missing parent folders.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        folder = GetDefaultDocumentsFolder();
    SetFolder(folder);
}

CProduceSavePage::~CProduceSavePage()
{
    if (!options_)
        return;
    COptionsGroupLock<CGenericOptions> generic(options_->Get<CGenericOptions>());
    if (CGenericOptions* g = generic.Get())
        g->outputFolder = folder_;
}

void CProduceSavePage::SetFolder(const QString& folder)
{
    folder_ = QDir::fromNativeSeparators(folder);
    folderEdit_->setText(QDir::toNativeSeparators(folder_));
}

bool CProduceSavePage::SetExtension(const QString& extension)
{
    // Kept apart from the name edit, so a change of format swaps the extension and leaves a typed
    // name alone. The name is selected so that typing replaces it.
    extension_ = extension;
    if (name_->text().isEmpty())
        name_->setText(produceSavePageText("IDS_STATIC_OUTPUT_UNTITLED", "Untitled"));
    name_->setFocus();
    name_->selectAll();
    return true;
}

QString CProduceSavePage::GetOutputPath() const
{
    QString path = folder_;
    // Adds a slash only where one is missing: "/home/a" and "/home/a/" both give
    // "/home/a/clip.mp4". An empty folder_ would give "/clip.mp4", which is why ValidateAndPrepare
    // tests folder_ itself.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + name_->text() + extension_;
}

void CProduceSavePage::OnBrowse()
{
    // An empty answer means nothing was picked. SetFolder then runs with the old folder, which
    // puts the edit back in step with the trimmed text in folder_.
    const QString picked = dialogs_ ? dialogs_->PickFolder(this, folder_) : QString();
    if (!picked.isEmpty())
        SetFolder(picked);
    else
        SetFolder(folder_);
}

// Returns true once the path is acceptable, and false after a warning or a No. Without dialogs_
// nobody can agree, so a missing folder or an existing file also gives false.
bool CProduceSavePage::ValidateAndPrepare()
{
    const QString path = GetOutputPath();
    const QString problem = ProduceNameProblem(name_->text(), path);
    // Returns false so that a check can warn and leave in one statement.
    auto warn = [this](const QString& message) {
        if (dialogs_)
            dialogs_->Warn(this, message);
        return false;
    };
    if (!problem.isEmpty())
        return warn(problem);
    if (const QString folderProblem = ProduceFolderProblem(folder_); !folderProblem.isEmpty())
        return warn(folderProblem);
    const QString folder = folderOf(path);
    // cleanPath drops a closing slash. With it, a plain file of that name would be looked up as a
    // folder and not be found.
    const QFileInfo typed(QDir::cleanPath(folder_));
    // Tests the disk when called, so after mkpath it sees the new folder.
    const auto writable = [&] {
        if (QFileInfo(folder).isWritable())
            return true;
        return warn(produceSavePageText("IDS_STATIC_FOLDER_NOT_WRITABLE", "The folder %1 cannot be written. Choose another folder.")
                        .arg(QDir::toNativeSeparators(typed.filePath())));
    };
    // Must come before the test for a missing folder, or the user would be asked to create a
    // folder where a file stands.
    if (typed.exists() && !typed.isDir())
        return warn(produceSavePageText("IDS_STATIC_FOLDER_NOT_A_FOLDER", "%1 is not a folder.")
                        .arg(QDir::toNativeSeparators(typed.filePath())));
    if (!QFileInfo(folder).isDir()) {
        const QString question = produceSavePageText("IDS_STATIC_FOLDER", "Folder:") + folder + QLatin1Char(' ')
            + produceSavePageText("IDS_STATIC_FOLDER_NOT_EXIST", "Does not exist.") + QStringLiteral("\n\n")
            + produceSavePageText("IDS_STATIC_CREATE_FOLDER", "Create Folder?");
        if (!dialogs_ || !dialogs_->AskYesNo(this, question))
            return false;
        if (!QDir().mkpath(folder))
            return warn(produceSavePageText("IDS_STATIC_UNABLE_CREATE_FOLDER", "Unable to create folder:") + QLatin1Char(' ') + folder);
        // A folder just made holds no file to overwrite, so the question below is skipped.
        return writable();
    }
    if (!writable())
        return false;
    const QFileInfo target(path);
    // exists follows a link to its target, so a link whose target is gone shows up only through
    // isSymLink.
    if (target.exists() || target.isSymLink()) {
        const QString prompt = produceSavePageText("IDS_OVERWRITE_PROMPT1", "A file with the same name already exists.")
            + QStringLiteral("\n\n") + produceSavePageText("IDS_OVERWRITE_PROMPT2", "Choose Yes to overwrite the file, and continue.")
            + QStringLiteral("\n\n")
            + produceSavePageText("IDS_OVERWRITE_PROMPT3", "Choose No to rename the file, or choose a new folder location.");
        if (!dialogs_ || !dialogs_->AskYesNo(this, fillPath(prompt, QDir::toNativeSeparators(path))))
            return false;
        // The file is replaced only when the produce succeeds; what cannot
        // be replaced by a file is refused now.
        if (target.isDir() || !QFileInfo(folder).isWritable())
            return warn(produceSavePageText("IDS_OVERWRITE_FAILED", "The file you are trying to overwrite is currently in use, and "
                                                     "therefore, cannot be overwritten."));
    }
    return true;
}

void CProduceSavePage::resizeEvent(QResizeEvent*)
{
    const int L = 0, T = 0, R = width(), B = height();
    const int M = CDpiHelper::ScaleXStep(40), G = CDpiHelper::ScaleYStep(36), g = CDpiHelper::ScaleYStep(6);
    const int lw = CDpiHelper::ScaleXStep(60), h = CDpiHelper::ScaleYStep(20), bw = CDpiHelper::ScaleXStep(90),
              gap = CDpiHelper::ScaleXStep(10);
    // The rows are stacked from the top, each placed from the one above. QRect's bottom is the
    // last row inside the rectangle, hence the + 1: unscaled, the name label covers 72 to 91 and
    // the name edit starts at 91 + 1 + 6 = 98.
    group_->setGeometry(L + M, T + G, R - M - (L + M), (B - T) / 2);
    nameLabel_->setGeometry(L + 2 * M, T + 2 * G, lw, h);
    name_->setGeometry(L + 2 * M, nameLabel_->geometry().bottom() + 1 + g, R - 4 * M - L, h);
    folderLabel_->setGeometry(L + 2 * M, name_->geometry().bottom() + 1 + G, lw, h);
    const int y = folderLabel_->geometry().bottom() + 1 + g;
    // Placed before the folder edit, which takes the width left of it. Its right end lines up with
    // that of the name edit, both at R - 2 * M.
    browse_->setGeometry(R - 2 * M - bw, y, bw, h);
    folderEdit_->setGeometry(L + 2 * M, y, browse_->x() - gap - (L + 2 * M), h);
}

void CProduceSavePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(CColorScheme::DialogBack()));
}

void CProduceSavePage::keyPressEvent(QKeyEvent* event)
{
    if (IsWizardKey(event)) {
        emit wizardKey(event->key());
        // Accepted here so that the key does not also travel on to the parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
