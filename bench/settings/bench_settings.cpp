// Loading a large settings description: the bare XML parse beside the whole
// model (load, interdependencies, report), so the model's overhead shows.
// Peak memory is the process's peak resident size after each benchmark; they
// run in order, parse first.
#include "support/generateddescription.h"
#include "settings/configuration.h"
#include "settings/configurationinfo.h"
#include "settings/settingsreport.h"

#include "common/dialogservice.h"
#include "common/xmldocument.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// 200 menus of 25 settings.
QByteArray generatedDescription()
{
    // Held in a function-local static, so the description is generated once and all three
    // benchmarks share it; the first call comes before any timed loop, which keeps generation time
    // out of every measurement.
    static const QByteArray text = benchdata::generatedDescription(200);
    return text;
}

// ru_maxrss is a peak over the whole life of the process, so it never drops and each figure
// includes what earlier benchmarks reached. Dividing by 1024 gives MB where the value is in
// kilobytes, as on Linux. "bytes" is the size of the description.
void reportPeak(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["bytes"] = double(generatedDescription().size());
}

void BM_ParseOnly(benchmark::State &state)
{
    // The copy is made before the loop, so only the parse is timed.
    const QByteArray text = generatedDescription();
    for (auto _ : state) {
        XmlDocument doc;
        // DoNotOptimize keeps the parse result alive, so the compiler cannot drop the call.
        benchmark::DoNotOptimize(doc.parse(text));
    }
    reportPeak(state);
}

void BM_LoadInterdependenciesReport(benchmark::State &state)
{
    const QByteArray text = generatedDescription();
    // Each iteration parses again and builds a fresh model, so the difference from BM_ParseOnly is
    // the cost of the model alone.
    for (auto _ : state) {
        XmlDocument doc;
        doc.parse(text);
        Configuration config;
        ScriptedDialogService dialogs;
        // The interdependencies run only after a successful load. On failure the loader's error
        // and any dialog texts form the skip message, and break leaves the loop so reportPeak
        // still runs.
        if (!config.LoadDescription(doc, Configuration::File) || !config.ComputeInterdependencies(dialogs)) {
            state.SkipWithError((config.loadError() + dialogs.texts().join(QLatin1Char(' '))).toUtf8().constData());
            break;
        }
        ConfigurationInfo info;
        ReadConfigurationInfo(config, info);
        benchmark::DoNotOptimize(SettingsText(config, info, true, QDateTime::currentDateTime()));
    }
    reportPeak(state);
}

// The document, load and interdependencies are set up once before the loop, so only building and
// rendering the settings document is timed.
void BM_WriteBack(benchmark::State &state)
{
    XmlDocument doc;
    doc.parse(generatedDescription());
    Configuration config;
    ScriptedDialogService dialogs;
    config.LoadDescription(doc, Configuration::File);
    config.ComputeInterdependencies(dialogs);
    for (auto _ : state)
        benchmark::DoNotOptimize(config.SettingsDocument().render(XmlDocument::Form::Compact));
    reportPeak(state);
}

} // namespace

// Benchmarks run in registration order, which puts the parse first.
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInterdependenciesReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBack)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
