/*
 * Runs the linked tests under a QApplication, on the offscreen platform unless the environment
 * names another.
 */
#include "common/PrivateRuntimeFolder.h"
#include "common/TsanChildProcesses.h"
#include "common/TsanQtHandOvers.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateRuntimeFolder runtime;
    // Qt reads both variables while QApplication is constructed, so they are set first.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
