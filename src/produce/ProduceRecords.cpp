/*
 * Copies one upload record over another, skipping a self-copy.
 */
#include "produce/ProduceRecords.h"

ProduceUploadInfo& CopyUploadInfo(ProduceUploadInfo& target, const ProduceUploadInfo& source)
{
    if (&target != &source)
        target = source;
    return target;
}
