// The pieces of a benchmark program's own main, for programs that need a Qt application
// (pictures, fonts and painters need a GUI application; event passes need a core one). Headers
// here are included, never built as programs: CMake makes a program of each bench/*.cpp only.
#pragma once

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <fstream>
#include <string>

// Call before making the GUI application: benchmarks run headless unless a platform is chosen.
inline void useOffscreenPlatformUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the benchmarks the command line selects and answers main's exit status. With
// refuseUnknownOptions, options that neither Qt nor Google Benchmark took end the program with
// status 1 instead.
inline int runBenchmarks(int& argc, char** argv, bool refuseUnknownOptions)
{
    benchmark::Initialize(&argc, argv);
    if (refuseUnknownOptions && benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The process's resident memory, in megabytes (0 where /proc does not tell).
inline double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}
