#include "common/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
QString editorPath()
{
    return QStringLiteral(VELMORA_BIN_DIR "/velmora-editor");
}
} // namespace

TEST(EditorStart, StartsWithEmptyConfigurationAndSavesAtomically)
{
    TempHome home;
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    editor.setProcessEnvironment(env);
    editor.start(editorPath(), {});
    ASSERT_TRUE(editor.waitForFinished(60000));
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0) << editor.readAllStandardError().toStdString();

    const QString folder = home.file("config/Kerbo Systems");
    EXPECT_TRUE(QFileInfo(folder + "/Pixalto Velmora.ini").isFile());
    // Only settings files (the editor's and the picture plug-ins' cache):
    // no temporary or lock file left behind.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(name.endsWith(QStringLiteral(".ini"))) << name.toStdString();
}
