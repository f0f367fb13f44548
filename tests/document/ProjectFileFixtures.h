/*
 * Gives project-file tests a fresh home folder, a known set of editor settings, and helpers that
 * run bytes through the parser and loader and back through the writer. load() parses the text,
 * fills a job with new objects and returns what the loader left in them; save() serialises that
 * same bundle, so that bytes can be compared across round trips. The options, frame rate and DPI
 * are reached through singletons, so SetUp has to run before either helper.
 */
#pragma once

#include "common/TempDir.h"
#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/COptions.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/CProjectLoader.h"
#include "document/ProjectFileReader.h"
#include "document/ProjectFileWriter.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

// One load of a project file's bytes into new objects, as the main window
// makes them.
struct LoadedProject {
    // When false, the pointers below are null and result holds its defaults, because load()
    // returns before it builds a job.
    bool parsed = false;
    ProjectLoadResult result;
    DocumentPtr document;
    std::shared_ptr<CProject> project;
    std::shared_ptr<CCaptionOptions> captions;
};

struct ProjectFilesFixture : ::testing::Test {
    TempHome home;
    std::unique_ptr<COptions> options = std::make_unique<COptions>();

    void SetUp() override
    {
        COptions::SetInstance(options.get());
        CFrameRateTable::Instance().SetCurrentByFlag(64);
        CDpiHelper::SetDpiForTesting(96, 96);
    }
    void TearDown() override
    {
        CTDocument::SetAppDocument(nullptr);
        CProject::SetCurrent(nullptr);
        // The options object outlives this call and goes away with the fixture, so the shared
        // pointer to it is cleared here first.
        COptions::SetInstance(nullptr);
        CFrameRateTable::Instance().SetCurrentByFlag(64);
    }

    QString projectPath() const { return home.file(QStringLiteral("projects/film.vmpx")); }

    // An empty path stands for projectPath(). The path matters even though the bytes are passed
    // in, since media can be looked up beside it.
    LoadedProject load(const QByteArray& bytes, const QString& path = QString()) const
    {
        LoadedProject l;
        Json::Value root;
        l.parsed = ProjectFileReader::ParseProjectText(bytes, &root);
        if (!l.parsed)
            return l;
        ProjectLoadJob job;
        job.document = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        job.project = std::make_shared<CProject>();
        job.project->InitFromOptions(*options, false);
        job.project->SetPath(path.isEmpty() ? projectPath() : path);
        job.project->untouched = false;
        job.captions = std::make_shared<CCaptionOptions>();
        job.root = std::move(root);
        job.paced = false;
        l.result = CProjectLoader::Run(job, {}, {}, {});
        l.document = job.document;
        l.project = job.project;
        l.captions = job.captions;
        return l;
    }

    // Saves a loaded project as the application would once installed.
    static QByteArray save(const LoadedProject& l)
    {
        // The pointers are null after a failed parse, so l must come from a load that parsed.
        l.project->ApplyFrameRate();
        return ProjectFileWriter::SerializeProjectJson(
            ProjectFileWriter::BuildProjectJson(*l.document, *l.project, *l.captions, false, false));
    }

    QString makeImage(const QString& relative, int w = 16, int h = 9) const
    {
        const QString path = home.file(relative);
        // QImage::save does not create folders, so the parent folder is made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};
