#pragma once

// The develop stages' fixed results, held to reference pictures in
// reference/ (VELMORA_UPDATE_REFERENCES=1 writes them again; look at them
// before committing).  A picture that fails is written to
// bin/test-artifacts/develop/ beside the reference it missed.  The stages
// give the same bytes on every road, so the tolerance only absorbs what
// another compiler or mathematics library may round otherwise: a level of
// an 8-bit picture, 16 of a 16-bit one.

#include "pimage/FilterTestSupport.h"

#include <QString>

inline ::testing::AssertionResult matchesDevelopReference(const testrefs::ChannelPicture& picture, const char* name)
{
    return testrefs::matchesReferenceWithin(picture, QStringLiteral(VELMORA_DEVELOP_REFERENCE_DIR),
                                            QStringLiteral("develop"), QString::fromUtf8(name),
                                            picture.bits == 16 ? 16 : 1);
}
