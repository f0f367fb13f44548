#pragma once

#include <QString>

// The produce dialog's text for a render that failed for `reason` (the
// engine's words): a full disk is said as such, with no advice about
// hardware acceleration; any other failure keeps "Producing Failed!", the
// reason and, with GPU use on, that advice.  Both name the program's log.
QString ProduceFailureText(const QString& reason, bool useGpu);
