// The record view's work on a long record (100,000 samples of 32 analog and
// 16 digital channels, BINARY, 2013): opening it (reading and the first
// drawing of the whole record) and one zoom step (a drawing of a narrower
// range). The drawing goes into an image of the view's size; memory is
// reported as the record's own size and the process's peak.
#include "recorder/comtraderecord.h"
#include "recorder/ui/recordplot.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <sys/resource.h>

namespace {

constexpr int kSamples = 100'000, kAnalog = 32, kDigital = 16, kRate = 4000;

void appendLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i) & 0xFF));
}

// Sines of 50 Hz with a fault in the middle of the record, a bit switching on with it.
QString writeRecord(const QTemporaryDir &dir)
{
    QByteArray cfg = "Подстанция,Регистратор,2013\r\n" + QByteArray::number(kAnalog + kDigital) + ',' +
                     QByteArray::number(kAnalog) + "A," + QByteArray::number(kDigital) + "D\r\n";
    for (int a = 1; a <= kAnalog; ++a)
        cfg += QByteArray::number(a) + ",I" + QByteArray::number(a) + ",,,A,0.01,0,0,-32767,32767,600,5,S\r\n";
    for (int d = 1; d <= kDigital; ++d)
        cfg += QByteArray::number(d) + ",D" + QByteArray::number(d) + ",,,0\r\n";
    cfg += "50\r\n1\r\n" + QByteArray::number(kRate) + ',' + QByteArray::number(kSamples) +
           "\r\n13/12/2026,08:00:00.000000\r\n13/12/2026,08:00:10.000000\r\nBINARY\r\n1\r\n0,0\r\n0,0\r\n";
    QByteArray dat;
    dat.reserve(qsizetype(kSamples) * (8 + 2 * kAnalog + 2));
    for (int s = 0; s < kSamples; ++s) {
        appendLe(dat, quint32(s + 1), 4);
        appendLe(dat, quint32(qint64(s) * 1'000'000 / kRate), 4);
        const bool fault = s > kSamples / 2 && s < kSamples / 2 + 400;
        for (int a = 0; a < kAnalog; ++a) {
            const double v = (fault ? 20000 : 3000) * std::sin(2 * std::numbers::pi * 50 * s / kRate + a);
            appendLe(dat, quint32(qint16(std::lround(v))), 2);
        }
        appendLe(dat, fault ? 0x5555 : 0, 2);
    }
    for (const auto &[name, bytes] : {std::pair{"r.CFG", cfg}, {"r.DAT", dat}}) {
        QFile f(dir.filePath(QLatin1String(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
    }
    return dir.filePath(QStringLiteral("r.CFG"));
}

void draw(const ComtradeRecord &record, const PlotView &view, QImage &image)
{
    QPainter painter(&image);
    RecordPlot(record, view, image.rect()).paint(painter);
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void OpenAndDrawRecord(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString cfg = writeRecord(dir);
    QImage image(1200, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        ComtradeRecord record;
        QString error;
        if (!readComtradeRecord(cfg, &record, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        draw(record, PlotView::all(record), image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // What the record keeps in memory, computed from its size.
    state.counters["record_MB"] = double(kSamples) * (kAnalog * 8 + kDigital + 8) / (1 << 20);
    state.counters["peak_RSS_MB"] = peakMegabytes();
}
BENCHMARK(OpenAndDrawRecord)->Unit(benchmark::kMillisecond);

// One zoom step: the drawing of a range 1/range of the record, centred on the trigger.
void ZoomStep(benchmark::State &state)
{
    QTemporaryDir dir;
    ComtradeRecord record;
    QString error;
    if (!readComtradeRecord(writeRecord(dir), &record, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    QImage image(1200, 900, QImage::Format_RGB32);
    PlotView view = PlotView::all(record);
    const double span = (view.toMs - view.fromMs) / double(state.range(0));
    view.fromMs = -span / 2;
    view.toMs = span / 2;
    for (auto _ : state) {
        draw(record, view, image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples_in_view"] = double(kSamples) / double(state.range(0));
    state.counters["peak_RSS_MB"] = peakMegabytes();
}
BENCHMARK(ZoomStep)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
