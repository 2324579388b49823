/*
 * Answers the program's file chooser requests with a modal QFileDialog. Filters arrive as
 * description and pattern pairs, and nameFilters() turns them into Qt's "name (patterns)" form.
 * The request's one-based filter index preselects one of them, and the filter chosen is mapped
 * back to a one-based index in the result.
 */
#include "common/ui/qtfilechooser.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>

QStringList QtFileChooser::nameFilters(const QString &filter)
{
    // Strips a trailing "(...)" from the description so the patterns are not shown twice: "Файл
    // уставок (*.suz;*.xml)" becomes "Файл уставок", and " (*.suz *.xml)" is then added.
    static const QRegularExpression patternsInName(QStringLiteral("\\s*\\([^)]*\\)\\s*$"));
    QStringList filters;
    for (const auto &[description, patterns] : filterPairs(filter)) {
        QString name = description;
        name.remove(patternsInName);
        QString list = patterns;
        list.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(name + QStringLiteral(" (") + list + QLatin1Char(')'));
    }
    return filters;
}

FileChoice QtFileChooser::ChooseFile(const FileChooserRequest &request)
{
    QFileDialog dialog(m_parent, request.title);
    const bool save = request.mode == FileChooserRequest::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The flows ask about an existing file themselves, in the program's words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = nameFilters(request.filter);
    dialog.setNameFilters(filters);
    // An index out of range, 0 included, keeps the dialog's default filter.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex - 1));
    if (!request.startFolder.isEmpty())
        dialog.setDirectory(request.startFolder);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    // A cancelled dialog gives a default FileChoice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FileChoice{};
    FileChoice choice;
    choice.path = QDir::fromNativeSeparators(dialog.selectedFiles().constFirst());
    choice.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    // When the chosen filter is not in the list, indexOf gives -1 and the index becomes 0, which
    // is raised to 1.
    if (choice.filterIndex < 1)
        choice.filterIndex = 1;
    return choice;
}
