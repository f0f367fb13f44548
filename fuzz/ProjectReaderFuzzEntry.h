#pragma once

#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/CProjectLoader.h"
#include "document/ProjectFileReader.h"
#include "document/ProjectFileWriter.h"
#include "model/TimelineInvariants.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// One input of the project reader: parse, load into new objects and, when
// that succeeds, check that the timeline loaded is consistent and saves and
// loads back to the same bytes.  Returns false only for a broken timeline
// or such a mismatch, with the reason in why when given.
inline bool FuzzProjectReaderOnce(const std::uint8_t* data, std::size_t size, QString* why = nullptr)
{
    auto loadBytes = [](const QByteArray& bytes, ProjectLoadJob* job) {
        Json::Value root;
        if (!ProjectFileReader::ParseProjectText(bytes, &root))
            return false;
        job->document = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        job->project = std::make_shared<CProject>();
        job->project->SetPath(QStringLiteral("/nonexistent/fuzz/project.vmpx"));
        job->captions = std::make_shared<CCaptionOptions>();
        job->root = std::move(root);
        job->paced = false;
        return CProjectLoader::Run(*job, {}, {}, {}).failure == 0;
    };
    auto save = [](const ProjectLoadJob& job) {
        // As an installed project would be written, without installing it.
        return ProjectFileWriter::SerializeProjectJson(
            ProjectFileWriter::BuildProjectJson(*job.document, *job.project, *job.captions, false, false));
    };
    auto consistent = [&](const ProjectLoadJob& job, const char* which) {
        const QStringList problems = CheckTimelineInvariants(*job.document);
        if (!problems.isEmpty() && why)
            *why = QStringLiteral("the %1 load: ").arg(QLatin1String(which)) + problems.join(QStringLiteral("; "));
        return problems.isEmpty();
    };
    auto fail = [&](const char* reason) {
        if (why)
            *why = QLatin1String(reason);
        return false;
    };
    ProjectLoadJob first;
    if (!loadBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &first))
        return true;
    if (!consistent(first, "first"))
        return false;
    const QByteArray once = save(first);
    ProjectLoadJob second;
    if (!loadBytes(once, &second))
        return fail("what was saved does not load");
    if (!consistent(second, "second"))
        return false;
    if (save(second) != once)
        return fail("saved and loaded back differently");
    return true;
}
