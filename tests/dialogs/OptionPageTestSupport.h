#pragma once

#include "common/TempDir.h"
#include "core/COptions.h"
#include "dialogs/COptionPage.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/SkinTestSupport.h"

#include <QString>
#include <QWidget>

#include <memory>

// A path chooser that records where it was asked to start and answers
// with a set folder (empty: cancelled).
class FakePathChooser : public IPathChooser {
public:
    QString ChooseFolder(QWidget*, const QString& title, const QString& startFolder) override
    {
        ++calls;
        lastTitle = title;
        lastStart = startFolder;
        return answer;
    }
    QString ChooseOpenFile(QWidget*, const QString& title, const QString& startFolder, const QString& filter) override
    {
        ++fileCalls;
        lastTitle = title;
        lastStart = startFolder;
        lastFilter = filter;
        return fileAnswer;
    }
    QString ChooseSaveFile(QWidget*, const QString& title, const QString& startFolder, const QString& proposedName,
                           const QString& filter) override
    {
        ++fileCalls;
        lastTitle = title;
        lastStart = startFolder;
        lastProposed = proposedName;
        lastFilter = filter;
        return fileAnswer;
    }
    int calls = 0;
    int fileCalls = 0;
    QString lastProposed;
    QString lastFilter;
    QString fileAnswer;
    QString lastTitle;
    QString lastStart;
    QString answer;
};

// A private home, the skin, an option store and the pages' services.
struct OptionPageFixture {
    TempHome home;
    SkinAtDpi skin;
    COptions options;
    CTipWindow tip;
    FakePathChooser chooser;
    OptionPageServices services() { return OptionPageServices{&options, &tip, &chooser}; }
};

// Keys as a user types them, through the widget's own handlers.
void typeText(QWidget* widget, const QString& text);
void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void selectAllAndType(QWidget* edit, const QString& text);
void leaveWidget(QWidget* widget);
// Writes the widget's picture under the build's test-artifacts/dialogs.
void saveArtifact(QWidget& widget, const QString& name);
