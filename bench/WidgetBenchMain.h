#pragma once

// The main of a benchmark program that builds widgets: a headless application
// around the framework's benchmark main.

#include "FrameworkBenchMain.h"

#include <QApplication>

template <class Reporter = ks::bench::RatioReporter>
int RunWidgetBenchmarks(int argc, char** argv, std::function<void()> const& beforeCleanup = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RunFrameworkBenchmarks<Reporter>(argc, argv, beforeCleanup);
}
