#pragma once

#include <QString>
#include <QtGlobal>

// The line under a running produce's status: how much is done, how long it
// has run and, once a guess is worth making, how long it will still take
// at the pace so far. An empty text before anything is done.
QString ProduceProgressTimes(int percent, qint64 elapsedMs);

// A duration as the line shows it: "0:01:05" (hours, minutes, seconds).
QString ProduceDurationText(qint64 ms);
