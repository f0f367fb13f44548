#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class CMoGroupComboBox;
class QKeyEvent;

class COptions;
class CTipWindow;

// Chooses a folder or a file for a page; the program's form opens the
// toolkit's dialogs, tests answer without a window.
class IPathChooser {
public:
    virtual ~IPathChooser() = default;
    // The chosen folder, or an empty text when the user cancelled.
    virtual QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder) = 0;
    // An existing file to open, or an empty text; filter as "Name (*.a *.b)".
    virtual QString ChooseOpenFile(QWidget* owner, const QString& title, const QString& startFolder,
                                   const QString& filter) = 0;
    // A file to write, proposed as startFolder/proposedName; or an empty text.
    virtual QString ChooseSaveFile(QWidget* owner, const QString& title, const QString& startFolder,
                                   const QString& proposedName, const QString& filter) = 0;
};

class QtPathChooser : public IPathChooser {
public:
    QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
    QString ChooseOpenFile(QWidget* owner, const QString& title, const QString& startFolder,
                           const QString& filter) override;
    QString ChooseSaveFile(QWidget* owner, const QString& title, const QString& startFolder,
                           const QString& proposedName, const QString& filter) override;
};

// What the option pages need from the program: the option store, the main
// window's tip window (null when there is none: range tips then show
// nothing) and the folder chooser.
struct OptionPageServices {
    COptions* options = nullptr;
    CTipWindow* tipWindow = nullptr;
    IPathChooser* chooser = nullptr;
};

// "Please enter a number between %d and %d" with the two numbers put in by
// position; a translation without exactly two "%d" falls back to the English
// text rather than being used as a format.
QString FormatIntRangeText(const QString& text, int low, int high);
// The language file's range tip for two limits.
QString RangeTipText(int low, int high);
// The tip beside an edit whose number is out of [low, high]; hidden again
// when the number is in range.
void ShowRangeTip(CTipWindow* tip, QWidget* edit, bool outOfRange, int low, int high);

// The nearest existing folder of a typed path, where a folder chooser starts:
// made absolute, a trailing '/' dropped (the root keeps it), then cut back a
// component at a time while it does not exist.  Empty for empty text.
QString NearestExistingFolder(const QString& typed);

// A page of the options dialog: shows its option group's values, writes them
// back only when asked (OK), and shows the group again after a reset.
class COptionPage : public QWidget {
    Q_OBJECT
public:
    COptionPage(const OptionPageServices& services, QWidget* parent);

    virtual void ApplyToOptions() = 0;
    virtual void ReloadFromOptions() = 0;

    const OptionPageServices& services() const { return services_; }
    // The page width at which every label, box and button on it shows its
    // text in full where the page places it.
    int NeededWidth() const;
    // Lays the controls out for the page's size now, also while the page is
    // hidden (a hidden widget gets its resize event only when shown).
    void LayOutNow();
    // The pages' drop-down lists: kept in their own order, picked from only.
    static void SetUpPageCombo(CMoGroupComboBox* combo);

protected:
    // Shows the range tip at the edit's top-right corner while the value is
    // out of range (replacing the text of a tip already up), hides it when not.
    void UpdateRangeTip(QWidget* edit, bool outOfRange, int low, int high);
    void paintEvent(QPaintEvent* event) override;
    // Enter and Return inside a page never close the dialog.
    static bool IsEnterKey(const QKeyEvent* key);

    OptionPageServices services_;
};
