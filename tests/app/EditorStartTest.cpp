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
    // Only the settings file: no temporary or lock file left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Pixalto Velmora.ini"});
}
