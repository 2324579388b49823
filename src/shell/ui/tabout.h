#pragma once
// The about window: program name, version and year.
#include <QDialog>

class TAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TAbout(QWidget *parent = nullptr);
};
