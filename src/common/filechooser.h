#pragma once
// The open and save file dialogs as a seam: the windows answer with a real
// dialog, tests and vlmctl with a script. Paths use "/".
#include <QList>
#include <QString>
#include <QStringList>

struct FileChooserRequest
{
    enum Mode { Open, Save };
    Mode mode = Open;
    QString title;        // empty: the toolkit's own caption
    QString startFolder;  // ends with "/"
    // Pairs of description and patterns, all joined by "|":
    // "Файл уставок (*.suz)|*.suz|Файл уставок (*.xml)|*.xml".
    QString filter;
    int filterIndex = 1;  // 1-based pair shown first
    QString proposedName; // file name (or path) the dialog starts with
};

struct FileChoice
{
    QString path;        // empty when the user cancelled
    int filterIndex = 1; // the pair chosen, 1-based

    bool cancelled() const { return path.isEmpty(); }
};

class FileChooser
{
public:
    virtual ~FileChooser() = default;
    virtual FileChoice ChooseFile(const FileChooserRequest &request) = 0;

    // The description/pattern pairs of a filter, in order.
    static QList<QPair<QString, QString>> filterPairs(const QString &filter)
    {
        QList<QPair<QString, QString>> pairs;
        const QStringList parts = filter.split(QLatin1Char('|'));
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            pairs.append({parts.at(i), parts.at(i + 1)});
        return pairs;
    }
};

// Answers from a script, for tests: each call takes the next answer (a cancel
// when the script has run out) and is recorded.
class ScriptedFileChooser : public FileChooser
{
public:
    FileChoice ChooseFile(const FileChooserRequest &request) override
    {
        m_requests.append(request);
        return m_answers.isEmpty() ? FileChoice{} : m_answers.takeFirst();
    }

    void answer(const QString &path, int filterIndex = 1) { m_answers.append(FileChoice{path, filterIndex}); }
    void cancel() { m_answers.append(FileChoice{}); }
    const QList<FileChooserRequest> &requests() const { return m_requests; }
    const FileChooserRequest &last() const { return m_requests.last(); }

private:
    QList<FileChoice> m_answers;
    QList<FileChooserRequest> m_requests;
};
