#pragma once

#include "document/CProfileManager.h"
#include "produce/CProduceTask.h"
#include "produce/ProduceRecords.h"

struct PreparedProduce;

// The output type ids of the profile library that the wizard knows.
inline const QString kFileOutputType = QStringLiteral("IDS_GENERAL_PC_FORMAT");
inline const QString kYouTubeOutputType = QStringLiteral("IDS_SHARE_TO_YOUTUBE");
inline const QString kVimeoOutputType = QStringLiteral("IDS_SHARE_TO_VIMEO");

// The leading decimal number of a text (blanks and a sign allowed before
// it); 0 when it has none.
int LeadingInteger(const QString& text);

// A run's output choices from the chosen lists.  The size is the chosen
// entry, or the saved frame size for the first entry and a custom size.
ProduceOutputSettings BuildOutputSettings(const ProduceFormatLists& lists, const QString& savedFrameSize,
                                          const QString& outputPath);
// The job of an output type: a file only, or an upload of the file.
ProduceJob BuildProduceJob(const QString& outputType, const ProduceOutputSettings& output,
                           const ProduceUploadInfo& upload);

// The render step of a run: the frozen timeline's merge job, with the
// engine's reason for a failure.  The step keeps its own copy.
CProduceTask::ProduceStep MergeProduceStep(const PreparedProduce& prepared);
