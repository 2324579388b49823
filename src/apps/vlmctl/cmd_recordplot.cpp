// vlmctl records plot IN.CFG -o OUT.png [--from MS] [--to MS] [--channels A,B,...]
//                     [--secondary] [--width PX] [--height PX]
// A stored record drawn as the record view draws it, without a display.
#include "apps/vlmctl/commands.h"
#include "recorder/ui/recordplot.h"

#include <QImage>
#include <QPainter>
#include <QSaveFile>

namespace {

// An empty from or to keeps the record's own range, and a height of 0 takes the plot's preferred
// height.
struct PlotArgs
{
    QString in, out;
    std::optional<double> from, to;
    QStringList channels;
    bool secondary = false;
    int width = 1200, height = 0;
};

// A word without a leading dash is the input, and a second one is an error. Every other dash
// option takes the next word as its value, so an unknown option swallows its value before it is
// reported. Example: "--width abc" gives "--width abc: not understood". Negative values such as
// "--from -5" work, because the value is consumed as the option's argument.
bool parse(const QStringList &args, PlotArgs *p, QString *error)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--secondary")) {
            p->secondary = true;
            continue;
        }
        if (!a.startsWith(QLatin1String("-"))) {
            if (!p->in.isEmpty()) {
                *error = QStringLiteral("one record at a time: \"%1\"").arg(a);
                return false;
            }
            p->in = a;
            continue;
        }
        if (!hasValue) {
            *error = a + QStringLiteral(" needs a value");
            return false;
        }
        const QString v = args[++i];
        if (a == QLatin1String("-o"))
            p->out = v;
        else if (a == QLatin1String("--from"))
            p->from = v.toDouble(&ok);
        else if (a == QLatin1String("--to"))
            p->to = v.toDouble(&ok);
        else if (a == QLatin1String("--channels"))
            p->channels = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--width"))
            p->width = v.toInt(&ok);
        else if (a == QLatin1String("--height"))
            p->height = v.toInt(&ok);
        else
            ok = false;
        if (!ok) {
            *error = QStringLiteral("%1 %2: not understood").arg(a, v);
            return false;
        }
    }
    if (p->in.isEmpty() || p->out.isEmpty()) {
        *error = QStringLiteral("IN.CFG and -o OUT.png are needed");
        return false;
    }
    // Example: --width 200 or --height 50 fail, while the default height of 0 skips the height
    // check.
    if (p->width < 300 || p->width > 10000 || (p->height != 0 && (p->height < 100 || p->height > 10000))) {
        *error = QStringLiteral("--width is 300 to 10000 pixels, --height 100 to 10000");
        return false;
    }
    return true;
}

// The named channels, analog and digital, in the order given.
bool chooseChannels(const ComtradeRecord &record, const QStringList &names, PlotView *view, QString *error)
{
    // No names keeps the full selection from PlotView::all. Otherwise both lists are rebuilt in
    // the order given.
    if (names.isEmpty())
        return true;
    view->analog.clear();
    view->digital.clear();
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        // Names match case-insensitively. Analog channels are searched first, so a name in both
        // lists picks the analog channel, and a name given twice is drawn twice.
        const auto same = [&name](const QString &other) { return other.compare(name, Qt::CaseInsensitive) == 0; };
        int found = -1;
        for (int i = 0; i < record.analog.size() && found < 0; ++i)
            if (same(record.analog[i].name))
                view->analog.append(found = i);
        for (int i = 0; i < record.digital.size() && found < 0; ++i)
            if (same(record.digital[i].name))
                view->digital.append(found = i);
        if (found < 0) {
            *error = QStringLiteral("the record has no channel \"%1\"").arg(name);
            return false;
        }
    }
    return true;
}

} // namespace

int runRecordsPlot(const QStringList &args)
{
    PlotArgs p;
    QString error;
    if (!parse(args, &p, &error)) { // a wrong command line
        // The message is printed, but the exit code marks a usage error rather than a failure.
        cli::fail(error);
        return cli::Usage;
    }
    ComtradeRecord record;
    if (!readComtradeRecord(p.in, &record, &error))
        return cli::fail(QString(error).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    PlotView view = PlotView::all(record);
    view.primary = !p.secondary;
    // Each bound overrides only when given. Example: a record spanning 0 to 500 ms with --from 100
    // draws 100 to 500, while --from 600 fails the check below.
    view.fromMs = p.from.value_or(view.fromMs);
    view.toMs = p.to.value_or(view.toMs);
    if (!(view.toMs > view.fromMs))
        return cli::fail(QStringLiteral("--to must be later than --from"));
    if (!chooseChannels(record, p.channels, &view, &error))
        return cli::fail(error);
    // The preferred height is capped at the same 10000 pixels that parse allows for --height.
    const int height = p.height ? p.height : qMin(10000, RecordPlot::preferredHeight(view));
    QImage image(p.width, height, QImage::Format_RGB32);
    {
        // The painter is ended with this scope, before the image is saved.
        QPainter painter(&image);
        RecordPlot(record, view, image.rect()).paint(painter);
    }
    // QSaveFile writes to a temporary file and commit replaces OUT, so a failed write leaves an
    // existing OUT as it was.
    QSaveFile file(p.out);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return cli::fail(QStringLiteral("cannot write %1").arg(p.out));
    return cli::Ok;
}
