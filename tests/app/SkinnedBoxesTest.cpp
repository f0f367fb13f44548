// The boxes the editor puts up outside its panes are the program's own
// message box in the skin's dark colours, never the toolkit's light ones.
#include "app/EditorShell.h"
#include "app/ProjectDialogs.h"
#include "common/TempDir.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/SkinTestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The box's own fill, below its text and beside its buttons.
QColor boxFill(QWidget& box)
{
    const QImage shot = box.grab().toImage();
    return shot.pixelColor(4, shot.height() - 4);
}

} // namespace

TEST(SkinnedBoxes, TheCrashNoticeIsTheProgramsBox)
{
    SkinAtDpi skin;
    CCustomMsgBox box;
    FillCrashNotice(box, QString());
    box.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(box.messageStatic()->GetText().startsWith(QStringLiteral("Pixalto Velmora has encountered a system error")));
    ASSERT_NE(box.button(dialogresult::IDOK), nullptr);
    EXPECT_FALSE(box.iconRect().isEmpty()) << "the warning picture";
    EXPECT_LT(boxFill(box).lightness(), 90) << boxFill(box).name().toStdString();
}

// Save As onto a file that is there asks in the program's box; No goes back
// to the chooser, Yes takes the file.
TEST(SkinnedBoxes, SavingOverAFileAsksInTheProgramsBox)
{
    SkinAtDpi skin;
    TempHome home;
    const QString existing = home.file(QStringLiteral("films/old.vmpx"));
    ASSERT_TRUE(writeTestFile(existing, "{}"));
    int chooserShown = 0;
    QStringList questions, stock;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<CCustomMsgBox*>(modal)) {
            questions << box->messageStatic()->GetText();
            EXPECT_LT(boxFill(*box).lightness(), 90);
            box->button(questions.size() == 1 ? dialogresult::IDNO : dialogresult::IDYES)->click();
        } else if (auto* light = qobject_cast<QMessageBox*>(modal)) {
            stock << light->text();
            light->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (chooserShown++ > 4) {
                files->reject();
                return;
            }
            files->selectFile(existing);
            QMetaObject::invokeMethod(files, "accept");
        }
    });
    poll.start();
    ProjectDialogs dialogs;
    QString path = QStringLiteral("old");
    EXPECT_TRUE(dialogs.ShowSaveProjectDialog(home.file(QStringLiteral("films")), &path));
    poll.stop();
    EXPECT_EQ(path, existing);
    EXPECT_TRUE(stock.isEmpty()) << stock.join(u'|').toStdString();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions.front(), ReplaceFileQuestion(existing));
    EXPECT_TRUE(questions.front().contains(QStringLiteral("old.vmpx")));
    EXPECT_EQ(chooserShown, 2);
}
