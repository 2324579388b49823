/*
 * Shows the about dialog: the program name, a one-line description, the version from the version
 * macro and the build year, stacked top to bottom and closed by an OK button that accepts the
 * dialog.
 */
#include "shell/ui/tabout.h"

#include "common/ui/fonts.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// The year the program was built.
QString buildYear()
{
    // __DATE__ has the form "Mmm dd yyyy", so its last four characters are the year of
    // compilation.
    return QStringLiteral(__DATE__).right(4);
}

} // namespace

TAbout::TAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QStringLiteral("VLM"), this);
    name->setFont(fonts::bold(name->font(), 24));
    name->setAlignment(Qt::AlignCenter);
    auto *what = new QLabel(QStringLiteral("Конфигуратор устройств релейной защиты"), this);
    what->setAlignment(Qt::AlignCenter);
    auto *version = new QLabel(QStringLiteral("Версия ") + QStringLiteral(VLM_VERSION), this);
    version->setObjectName(QStringLiteral("version"));
    version->setAlignment(Qt::AlignCenter);
    auto *year = new QLabel(buildYear(), this);
    year->setObjectName(QStringLiteral("year"));
    year->setAlignment(Qt::AlignCenter);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The casts give the initializer list a single element type; the widgets are added top to
    // bottom in this order.
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(what),
                       static_cast<QWidget *>(version), static_cast<QWidget *>(year),
                       static_cast<QWidget *>(buttons)})
        layout->addWidget(w);
    setMinimumWidth(320);
}
