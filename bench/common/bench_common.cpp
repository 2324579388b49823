// Throughput of the document files: container encode/decode and XML parse/render
// on a generated settings-like document of about 5 MB.
#include "common/container.h"
#include "common/xmldocument.h"

#include <benchmark/benchmark.h>

namespace {

// Builds the shared document once, on first use, in a function-local static, and returns a
// reference to it, so every benchmark reads the same document and none of them pays for building
// it inside its timed loop.
const XmlDocument &document()
{
    static const XmlDocument doc = [] {
        XmlDocument d;
        XmlNode root = d.createRoot(QStringLiteral("MENU"));
        root.setAttribute(QStringLiteral("name"), QStringLiteral("Терминал защиты"));
        int id = 0;
        // The rendered size is checked only after each whole SMENU of 200 items is added, so the
        // final document is at least 5 * 1024 * 1024 = 5,242,880 bytes and overshoots it by at
        // most one menu.
        while (d.render().size() < 5 * 1024 * 1024) {
            XmlNode menu = root.appendChild(QStringLiteral("SMENU"));
            // The pre-increment numbers the menus 1, 2, 3, …, and the same id is reused in the
            // menu's name.
            menu.setAttribute(QStringLiteral("menuID"), QString::number(++id));
            menu.setAttribute(QStringLiteral("name"), QStringLiteral("Ступень МТЗ ") + QString::number(id));
            for (int i = 0; i < 200; ++i) {
                XmlNode item = menu.appendChild(QStringLiteral("ITEM"));
                item.setAttribute(QStringLiteral("id"), QString::number(i));
                item.setAttribute(QStringLiteral("name"), QStringLiteral("Уставка по току ") + QString::number(i));
                item.setAttribute(QStringLiteral("type"), QStringLiteral("float"));
                item.setAttribute(QStringLiteral("min"), QStringLiteral("0.05"));
                item.setAttribute(QStringLiteral("max"), QStringLiteral("100"));
                // QString::number gives values such as i = 3 → "0.15", so the item values vary in
                // length, as real settings do.
                item.setAttribute(QStringLiteral("V"), QString::number(i * 0.05));
            }
        }
        return d;
    }();
    return doc;
}

void ContainerEncode(benchmark::State &state)
{
    // The text is rendered once, outside the loop, so only the encoding is timed.
    const QByteArray text = document().render();
    for (auto _ : state)
        benchmark::DoNotOptimize(container::encode(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void ContainerDecode(benchmark::State &state)
{
    // Only the decoding is timed, and the throughput is measured against the encoded input rather
    // than the decoded output.
    const QByteArray encoded = container::encode(document().render());
    for (auto _ : state)
        benchmark::DoNotOptimize(container::decode(encoded));
    state.SetBytesProcessed(state.iterations() * encoded.size());
}

void XmlParse(benchmark::State &state)
{
    const QByteArray text = document().render();
    for (auto _ : state) {
        // A new document is made in every iteration so each parse starts empty; its construction
        // falls inside the timed region.
        XmlDocument d;
        benchmark::DoNotOptimize(d.parse(text));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void XmlRender(benchmark::State &state)
{
    const XmlDocument &d = document();
    // Holds the size of the last rendering; every iteration renders the same document in the same
    // form, so one value stands for all of them.
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray text = d.render(state.range(0) ? XmlDocument::Form::Indented : XmlDocument::Form::Compact);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK(ContainerEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(ContainerDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlParse)->Unit(benchmark::kMillisecond);
// Registers two runs: Arg(0) renders the compact form and Arg(1) the indented form.
BENCHMARK(XmlRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
