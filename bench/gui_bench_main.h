// The main of a benchmark program that draws text or pictures: fonts need a GUI
// application, which runs on the offscreen platform (no display).
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <functional>

namespace velaris::bench {

// Runs the benchmarks named on the command line; `atEnd` closes what they opened while
// the application still lives.
inline int RunWithGuiApplication(int argc, char** argv, const std::function<void()>& atEnd = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atEnd)
        atEnd();
    return 0;
}

} // namespace velaris::bench
