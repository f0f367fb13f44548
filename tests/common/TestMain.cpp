/*
 * Runs the linked tests under a QCoreApplication, with the runtime object built before it and
 * destroyed after it.
 */
#include "common/PrivateRuntimeFolder.h"
#include "common/TsanChildProcesses.h"
#include "common/TsanQtHandOvers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateRuntimeFolder runtime;
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
