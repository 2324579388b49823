/*
 * Shows a SettingsComparison in a table and lets the user narrow and export it. A ComparisonModel
 * holds the whole comparison, a ComparisonFilter proxy lets through the lines that match the "only
 * differences" box and the text box, and the view shows the proxy. Each change of a criterion, and
 * each new comparison, recounts the summary line, so the count of shown lines follows the filter.
 * Export writes the proxy's lines, so a file holds exactly what is on screen, in screen order.
 * Activating a line emits rowChosen only for settings the open configuration has.
 */
#include "compare/ui/comparewindow.h"

#include "compare/ui/comparisonmodel.h"

#include "common/dialogservice.h"
#include "common/filechooser.h"
#include "common/ui/helpwindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Every child is created with this window as parent, and the layouts pass to the widget they are
// set on, so Qt deletes them all with the window.
CompareWindow::CompareWindow(DialogService &dialogs, FileChooser &chooser, QWidget *parent)
    : QWidget(parent, Qt::Window), m_dialogs(dialogs), m_chooser(chooser), m_model(new ComparisonModel(this)),
      m_proxy(new ComparisonFilter(this)), m_sides(new QLabel(this)), m_summary(new QLabel(this)),
      m_only(new QCheckBox(QStringLiteral("Только различия"), this)), m_filter(new QLineEdit(this)),
      m_view(new QTableView(this))
{
    setObjectName(QStringLiteral("CompareWindow"));
    setHelpPage(this, QStringLiteral("guide-compare.md"));
    setWindowTitle(QStringLiteral("Сравнение уставок"));
    m_proxy->setSourceModel(m_model);
    // The proxy also starts with only differences on; the toggled signal is not yet connected
    // here, so the box and the proxy must agree from the start.
    m_only->setChecked(true);
    m_filter->setPlaceholderText(QStringLiteral("Фильтр: меню, уставка или значение"));
    m_filter->setClearButtonEnabled(true);
    m_view->setModel(m_proxy);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // A fixed row height from the font keeps lines compact, which suits lines that never wrap.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Columns can be dragged wider, and the last one, the kind of difference, takes up the
    // remaining width.
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    auto *exportButton = new QPushButton(QStringLiteral("Экспорт…"), this);
    exportButton->setObjectName(QStringLiteral("ExportButton"));
    auto *closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    auto *tools = new QHBoxLayout;
    tools->addWidget(m_only);
    tools->addWidget(m_filter, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(exportButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_sides);
    layout->addLayout(tools);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    // Each criterion change filters again first and only then recounts, because the shown count
    // depends on the new filter.
    connect(m_only, &QCheckBox::toggled, this, [this](bool on) {
        m_proxy->setOnlyDifferences(on);
        updateSummary();
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_proxy->setText(text);
        updateSummary();
    });
    connect(exportButton, &QPushButton::clicked, this, &CompareWindow::exportShown);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The view gives a proxy index; it is mapped to the model's row because filtering makes the
    // two row numbers differ. A setting only the other side has carries an invalid thisRow, so its
    // line emits nothing.
    connect(m_view, &QTableView::activated, this, [this](const QModelIndex &index) {
        const SettingDifference &d = m_model->item(m_proxy->mapToSource(index).row());
        if (d.thisRow.isValid())
            Q_EMIT rowChosen(d.thisRow);
    });
    resize(900, 480);
}

void CompareWindow::setComparison(const SettingsComparison &comparison, const CompareTitles &titles)
{
    m_model->setComparison(comparison, titles);
    // For example "1: <this title> (<device type>)    2: <other title> (<device type>)", with the
    // device types taken from the comparison.
    m_sides->setText(QStringLiteral("1: %1 (%2)    2: %3 (%4)")
                         .arg(titles.thisSide, comparison.thisDevice, titles.otherSide, comparison.otherDevice));
    // Column widths from the header and a sample, not from every line.
    const QFontMetrics metrics = m_view->fontMetrics();
    // Character counts for the menu, setting, this-value and other-value columns; the kind column
    // is the stretched last one. Scaling a fixed sample avoids measuring every line: with an
    // average character width of 7 px the menu column gets 24 × 7 = 168 px.
    const int widths[] = {24, 28, 18, 18};
    for (int c = 0; c < 4; ++c)
        m_view->setColumnWidth(c, metrics.averageCharWidth() * widths[c]);
    updateSummary();
}

// The first number covers the whole comparison and does not change with the filter; the second is
// how many lines the proxy lets through.
void CompareWindow::updateSummary()
{
    m_summary->setText(QStringLiteral("Различий: %1, показано строк: %2")
                           .arg(m_model->comparison().differenceCount())
                           .arg(m_proxy->rowCount()));
}

void CompareWindow::exportShown()
{
    FileChooserRequest request;
    request.mode = FileChooserRequest::Save;
    request.title = QStringLiteral("Экспорт сравнения");
    request.startFolder = m_exportFolder;
    request.filter = QStringLiteral("Текст (*.txt)|*.txt|Таблица CSV (*.csv)|*.csv");
    request.proposedName = QStringLiteral("Сравнение уставок.txt");
    // A cancelled dialog ends the export without a message.
    const FileChoice choice = m_chooser.ChooseFile(request);
    if (choice.cancelled())
        return;
    QString path = choice.path;
    // The extension decides the format in either case; with neither, the chosen filter entry
    // decides and its extension is appended. Example: "report" with filter index 2 becomes
    // "report.csv" in CSV, and with any other index "report.txt" in text.
    bool csv = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    if (!csv && !path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        csv = choice.filterIndex == 2;
        path += csv ? QStringLiteral(".csv") : QStringLiteral(".txt");
    }
    QString error;
    // The lines come from the proxy, so only the filtered lines are written, in view order; the
    // column titles come from the model.
    const QString text = ComparisonText(m_proxy->shown(), m_model->titles(), csv ? CompareFormat::Csv : CompareFormat::Text);
    // A failed write only reports the final path, extension included, and the error text; nothing
    // is retried.
    if (!WriteComparisonFile(path, text, &error))
        m_dialogs.message(QStringLiteral("Экспорт сравнения"),
                          QStringLiteral("Невозможно сохранить файл:\n") + path + QStringLiteral("\n") + error,
                          IconError);
}
