/*
 * Tests the dialogs that export a project to a zip file and import one, together with the path
 * check used for export. The fixture prepares files and folders in a private home and collects
 * warnings in a list, so a refused OK can be checked by its text. In both dialogs OnOK validates
 * the input first, and a refusal leaves the dialog open. Accepted paths are read from the dialog's
 * fields, and the check box choices from the generic options.
 */
#include "OptionPageTestSupport.h"

#include "core/CAdvancedOptions.h"
#include "core/CGenericOptions.h"
#include "dialogs/CZipProjectDlgs.h"
#include "uicontrols/CMoNumberEdit.h"

#include <QCheckBox>
#include <QDir>

#include <gtest/gtest.h>

using namespace dialogresult;

namespace {

struct ZipDialogs : ::testing::Test, OptionPageFixture {
    // The base classes are built before this body runs, so home is ready. The input files cover a
    // zip extension in capitals, no extension and a wrong extension.
    ZipDialogs()
    {
        QDir().mkpath(home.file("out"));
        writeTestFile(home.file("in/proj.ZIP"), "PK");
        writeTestFile(home.file("in/proj"), "PK");
        writeTestFile(home.file("in/proj.rar"), "Rar!");
        QDir().mkpath(home.file("target"));
    }
    ZipDialogServices zipServices()
    {
        ZipDialogServices s;
        s.options = services();
        // The callback captures the fixture, so a dialog using these services must not outlive the
        // test.
        s.warn = [this](const QString& text) { warnings << text; };
        return s;
    }
    CGenericOptions generic()
    {
        COptionsGroupLock<CGenericOptions> group(options.GetGenericOptions());
        return *group.Get();
    }
    QStringList warnings;
};

} // namespace

TEST_F(ZipDialogs, ExportPathsAreCheckedAndGetTheZipExtension)
{
    struct Case {
        const char* typed;   // below the private home
        const char* result;  // empty: refused
    };
    // Only the last extension is replaced, so my.project.vmpx keeps its inner dot. A path is
    // refused when it has no file name, when its folder is missing, or when nothing stands before
    // the extension.
    const Case cases[] = {
        {"out/proj", "out/proj.zip"},
        {"out/proj.mp4", "out/proj.zip"},
        {"out/proj.ZIP", "out/proj.zip"},
        {"out/proj.zip", "out/proj.zip"},
        {"out/my.project.vmpx", "out/my.project.zip"},
        {"out/", ""},
        {"missing/proj.zip", ""},
        {"out/.zip", ""},
    };
    for (const Case& c : cases) {
        QString result;
        const bool ok = ValidateExportZipPath(home.file(c.typed), &result);
        // An empty expected result means refusal, so testing its first character for zero is
        // enough.
        EXPECT_EQ(ok, *c.result != 0) << c.typed;
        if (ok) {
            EXPECT_EQ(result, home.file(c.result)) << c.typed;
        }
    }
    // Both calls are refused, so there is no result to hand back and a null pointer may be passed.
    EXPECT_FALSE(ValidateExportZipPath("", nullptr));
    EXPECT_FALSE(ValidateExportZipPath("proj", nullptr)); // no folder part
}

TEST_F(ZipDialogs, ExportStoresTheMediaBinChoiceEvenWhenThePathIsRefused)
{
    {
        COptionsGroupLock<CAdvancedOptions> group(options.GetAdvancedOptions());
        // The stored export folder and the project name together form the proposed path: out plus
        // Untitled.vmpx gives out/Untitled.zip.
        group->exportFolder = home.file("out");
    }
    CExportToZipDlg dialog(zipServices(), "Untitled.vmpx");
    dialog.show();
    saveArtifact(dialog, "export-zip-dialog");
    EXPECT_EQ(dialog.windowTitle(), "Export Project as Zip");
    EXPECT_EQ(dialog.pathEdit()->text(), home.file("out/Untitled.zip"));
    EXPECT_TRUE(dialog.includeAllCheck()->isChecked());
    dialog.includeAllCheck()->click();
    dialog.pathEdit()->SetText(home.file("missing/x.zip"));
    // The check box choice is stored although the path is refused. zipPath stays empty, so a
    // caller cannot pick up a path that failed the check.
    dialog.OnOK();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(warnings, QStringList({"Invalid file path or zip file name."}));
    EXPECT_EQ(generic().exportIncludeMediaBin, 0);
    EXPECT_TRUE(dialog.zipPath.isEmpty());
    dialog.pathEdit()->SetText(home.file("out/x.mp4"));
    // The second try on the same dialog succeeds, and the mp4 extension is replaced on the way.
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.zipPath, home.file("out/x.zip"));
}

TEST_F(ZipDialogs, ExportBrowseProposesAZipName)
{
    CExportToZipDlg dialog(zipServices(), "p.vmpx");
    dialog.pathEdit()->SetText(home.file("out/clip.mp4"));
    chooser.fileAnswer = home.file("out/chosen");
    dialog.Browse();
    EXPECT_EQ(chooser.lastStart, home.file("out/"));
    // The proposal appends .zip to the whole name, giving clip.mp4.zip, whereas the check on OK
    // would replace the extension.
    EXPECT_EQ(chooser.lastProposed, "clip.mp4.zip");
    // The chooser returned a name without an extension, and Browse adds it before filling the
    // field.
    EXPECT_EQ(dialog.pathEdit()->text(), home.file("out/chosen.zip"));
}

TEST_F(ZipDialogs, ImportPathsAndFolders)
{
    struct Case {
        const char* zip;
        const char* folder;
        const char* warning; // empty: accepted
        const char* named;   // the path the warning names after it
    };
    // Each refused row has one wrong input, so the warning can come from that input alone. A zip
    // path needs both the extension, in any case, and an existing file. The last row names an
    // existing file where a folder is required.
    const Case cases[] = {
        {"in/proj.ZIP", "target", "", ""},
        {"in/proj", "target", "Invalid Zip file path.", "in/proj"},
        {"in/proj.rar", "target", "Invalid Zip file path.", "in/proj.rar"},
        {"in/gone.zip", "target", "Invalid Zip file path.", "in/gone.zip"},
        {"in/proj.ZIP", "", "Choose the folder to unpack the project into.", ""},
        {"in/proj.ZIP", "nowhere", "Directory does not exist.", "nowhere"},
        {"in/proj.ZIP", "in/proj", "Directory does not exist.", "in/proj"},
    };
    for (const Case& c : cases) {
        // The list belongs to the fixture and would otherwise carry warnings over from the
        // previous row.
        warnings.clear();
        CImportFromZippedDlg dialog(zipServices());
        dialog.show();
        dialog.zipEdit()->SetText(home.file(c.zip));
        // An empty entry must reach the dialog as empty text, so it is not turned into a path
        // below home.
        dialog.folderEdit()->SetText(*c.folder ? home.file(c.folder) : QString());
        dialog.OnOK();
        if (*c.warning) {
            // When a path is named, it follows the message after one blank line.
            const QString expected = *c.named ? QString::fromLatin1(c.warning) + QStringLiteral("\n\n") + home.file(c.named)
                                              : QString::fromLatin1(c.warning);
            EXPECT_EQ(warnings, QStringList({expected})) << c.zip << " " << c.folder;
            EXPECT_TRUE(dialog.isVisible());
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << c.zip;
            EXPECT_EQ(dialog.result(), IDOK);
            EXPECT_EQ(dialog.zipPath, home.file(c.zip));
            EXPECT_EQ(dialog.targetFolder, home.file(c.folder));
        }
    }
}

TEST_F(ZipDialogs, ImportCancelLeavesOpenAfterImportAndOkStoresIt)
{
    {
        COptionsGroupLock<CGenericOptions> group(options.GetGenericOptions());
        // Storing 0 makes the difference visible: the box still starts checked, and cancelling
        // must not write that state back.
        group->openProjectAfterImport = 0;
    }
    {
        CImportFromZippedDlg dialog(zipServices());
        dialog.show();
        saveArtifact(dialog, "import-zip-dialog");
        EXPECT_TRUE(dialog.openAfterCheck()->isChecked()); // always, whatever is stored
        dialog.reject();
        EXPECT_EQ(generic().openProjectAfterImport, 0);
    }
    CImportFromZippedDlg dialog(zipServices());
    dialog.zipEdit()->SetText(home.file("in/proj.ZIP"));
    dialog.folderEdit()->SetText(home.file("target"));
    // OK stores the box as shown, so the 0 from above becomes 1 although nobody clicked it.
    dialog.OnOK();
    EXPECT_EQ(generic().openProjectAfterImport, 1);
}
