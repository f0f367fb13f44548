#pragma once

// The colour-table reader lives with the image core, which builds the LUT
// effect from the same tables; the model reads the files through it.
#include "pimage/CLUTFileReader.h"

using pimage::LutReadResult;
using pimage::LutTable;
namespace CLUTFileReader = pimage::CLUTFileReader;
