// The test programs' precompiled headers: the libraries' and the test
// frameworks'.
#include "Common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef QT_TESTLIB_LIB
#include <QTest>
#endif
