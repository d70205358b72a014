// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the test programs that need a Qt application: headless unless told otherwise,
// with the browser engine prepared as the program prepares it.
#include "browser/engine_environment.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    quellix::browser::prepareEngineEnvironment();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
