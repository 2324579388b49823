#pragma once
// The file chooser seam answered with the toolkit's file dialog.
#include "common/filechooser.h"

class QWidget;

class QtFileChooser : public FileChooser
{
public:
    explicit QtFileChooser(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    FileChoice ChooseFile(const FileChooserRequest &request) override;

    // "Файл уставок (*.suz;*.xml)|*.suz;*.xml" as the dialog's name filters:
    // "Файл уставок (*.suz *.xml)".
    static QStringList nameFilters(const QString &filter);

private:
    QWidget *m_parent;
};
