/*
 * Gives the options pages their common behaviour and the helpers around it: Qt's file dialogs
 * behind the chooser interface, the range tip, the folder a chooser starts in, and a page's
 * measuring and painting. The tip window comes from the services given at construction; the page
 * hands it to the free ShowRangeTip, which takes its words from RangeTipText. That in turn has
 * FormatIntRangeText put the two limits into the translated sentence.
 */
#include "dialogs/COptionPage.h"
#include "dialogs/OptionPageControls.h"

#include "core/CMultiLanguage.h"
#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

QString QtPathChooser::ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(owner, title, startFolder, QFileDialog::ShowDirsOnly);
}

QString QtPathChooser::ChooseOpenFile(QWidget* owner, const QString& title, const QString& startFolder,
                                      const QString& filter)
{
    // Links are chosen as the files they name are not: the dialog shows them as such.
    return QFileDialog::getOpenFileName(owner, title, startFolder, filter, nullptr, QFileDialog::DontResolveSymlinks);
}

QString QtPathChooser::ChooseSaveFile(QWidget* owner, const QString& title, const QString& startFolder,
                                      const QString& proposedName, const QString& filter)
{
    // The caller asks before it writes over a file.
    const QString start = proposedName.isEmpty() ? startFolder : QDir(startFolder).filePath(proposedName);
    return QFileDialog::getSaveFileName(owner, title, start, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

// Copies the text piece by piece, with low at the first "%d" and high at the second. For 1 and 10
// the English text becomes "Please enter a number between 1 and 10".
QString FormatIntRangeText(const QString& text, int low, int high)
{
    static const QString english = QStringLiteral("Please enter a number between %d and %d");
    const QString& source = text.count(QStringLiteral("%d")) == 2 && !text.contains(QStringLiteral("%s")) ? text : english;
    QString out;
    int from = 0;
    int filled = 0;
    while (true) {
        const int at = source.indexOf(QStringLiteral("%d"), from);
        if (at < 0) {
            out += source.mid(from);
            break;
        }
        out += source.mid(from, at - from);
        out += QString::number(filled == 0 ? low : high);
        ++filled;
        from = at + 2;
    }
    return out;
}

QString RangeTipText(int low, int high)
{
    return FormatIntRangeText(LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_COMMON_EDIT_WARNING_TOOLTIP_INT_INT"),
                                             QStringLiteral("Please enter a number between %d and %d")),
                              low, high);
}

// Takes the furthest right edge of the controls counted: one at x 260 that needs 90 makes the
// result at least 350. isHidden() does not turn true merely because the parent is hidden, so a
// page can be measured before it is shown.
int COptionPage::NeededWidth() const
{
    int needed = 0;
    for (const QWidget* control : findChildren<QWidget*>()) {
        // An edit scrolls its text: a folder or file name may be of any length.
        if (control->isHidden() || qobject_cast<const QLineEdit*>(control))
            continue;
        // The leading :: picks the free function; without it the name would find this method.
        if (const int own = ::NeededWidth(control); own > 0)
            needed = std::max(needed, control->mapTo(this, QPoint(0, 0)).x() + own);
    }
    return needed;
}

void COptionPage::LayOutNow()
{
    // Calling the handler directly skips the event queue. It is virtual, so a derived page's
    // override runs, with old and new size equal.
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

QString NearestExistingFolder(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return QString();
    QString path = QDir::cleanPath(QFileInfo(typed).absoluteFilePath());
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // If only /a exists, /a/b/c is cut to /a/b and then to /a.
    while (!QFileInfo::exists(path)) {
        const int slash = path.lastIndexOf(u'/');
        if (slash < 0)
            break;
        // A slash at index 0 leaves the root, which left(0) would turn into an empty path.
        path = slash == 0 ? QStringLiteral("/") : path.left(slash);
    }
    return path;
}

COptionPage::COptionPage(const OptionPageServices& services, QWidget* parent) : QWidget(parent), services_(services)
{
}

void ShowRangeTip(CTipWindow* tip, QWidget* edit, bool outOfRange, int low, int high)
{
    if (!tip)
        return;
    if (!outOfRange) {
        HideTooltipWindow(tip);
        return;
    }
    const QString text = RangeTipText(low, high);
    // A pending tip only gets the new text and keeps its place.
    if (tip->isPending()) {
        tip->SetTipText(QString(), text);
        tip->update();
        return;
    }
    ShowTooltipBesideField(tip, edit, text);
}

void COptionPage::UpdateRangeTip(QWidget* edit, bool outOfRange, int low, int high)
{
    ShowRangeTip(services_.tipWindow, edit, outOfRange, low, high);
}

void COptionPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), platform::colorFromColorref(CColorScheme::DialogBack()));
}

bool COptionPage::IsEnterKey(const QKeyEvent* key)
{
    return ::IsEnterKey(key);
}

void COptionPage::SetUpPageCombo(CMoGroupComboBox* combo)
{
    combo->SetSorted(false);
    combo->SetEditReadOnly();
    combo->SetArrowImage(CSkinResources::ComboBoxArrow());
}
