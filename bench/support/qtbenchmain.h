/*
 * Supplies a main() for benchmarks whose code needs a running Qt application. It is the same as
 * BENCHMARK_MAIN except that a QCoreApplication is constructed first and lives for the whole run,
 * so timers, sockets and processes created inside benchmarks have an application instance.
 */
#pragma once
// main() for benchmarks that need Qt's event loop (timers, sockets, processes).
#include <QCoreApplication>
#include <benchmark/benchmark.h>

// Expands to a full main definition, so a program uses it once, at file scope, in place of
// BENCHMARK_MAIN.
#define VLM_QT_BENCHMARK_MAIN()                                                                                        \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
