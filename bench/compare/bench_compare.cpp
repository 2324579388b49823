// Comparing two generated configurations of 5,000 settings with 500
// differences, beside loading one of them (the comparison must cost little
// against the load that precedes it). Peak memory is the process's peak
// resident size after each benchmark; they run in order, the load first.
#include "support/generateddescription.h"
#include "compare/compareexport.h"
#include "compare/settingscompare.h"
#include "settings/configuration.h"

#include "common/dialogservice.h"
#include "common/xmldocument.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// 200 menus of 25 settings.
const QByteArray &description()
{
    static const QByteArray text = benchdata::generatedDescription(200);
    return text;
}

// The same with 500 of its 600 floats changed.
const QByteArray &changedDescription()
{
    static const QByteArray text = [] {
        QByteArray t = description();
        qsizetype at = 0;
        for (int n = 0; n < 500 && (at = t.indexOf("V=\"1.25\"", at)) >= 0; ++n)
            t.replace(at, 8, "V=\"2.50\"");
        return t;
    }();
    return text;
}

bool load(Configuration &config, const QByteArray &text)
{
    XmlDocument doc;
    ScriptedDialogService dialogs;
    return doc.parse(text) && config.LoadDescription(doc, Configuration::File) && config.ComputeInterdependencies(dialogs);
}

void reportPeak(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_LoadOne(benchmark::State &state)
{
    for (auto _ : state) {
        Configuration config;
        if (!load(config, description())) {
            state.SkipWithError("the generated description does not load");
            break;
        }
    }
    reportPeak(state);
}

void BM_Compare(benchmark::State &state)
{
    Configuration a, b;
    if (!load(a, description()) || !load(b, changedDescription())) {
        state.SkipWithError("the generated descriptions do not load");
        return;
    }
    CompareOptions options;
    options.includeSame = state.range(0) != 0; // as the window asks for it
    int differences = 0;
    for (auto _ : state) {
        const SettingsComparison comparison = CompareConfigurations(a, b, options);
        differences = comparison.differenceCount();
        benchmark::DoNotOptimize(comparison.items.data());
    }
    state.counters["settings"] = a.settingCount();
    state.counters["differences"] = differences;
    reportPeak(state);
}

void BM_CompareAndExport(benchmark::State &state)
{
    Configuration a, b;
    if (!load(a, description()) || !load(b, changedDescription())) {
        state.SkipWithError("the generated descriptions do not load");
        return;
    }
    for (auto _ : state) {
        const SettingsComparison comparison = CompareConfigurations(a, b);
        benchmark::DoNotOptimize(ComparisonText(comparison, CompareTitles{"a", "b"}, CompareFormat::Csv));
    }
    reportPeak(state);
}

} // namespace

BENCHMARK(BM_LoadOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compare)->Arg(0)->Arg(1)->ArgName("all")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareAndExport)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
