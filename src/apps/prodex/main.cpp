#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Prodex"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Prodex"));
    window.resize(500, 600);
    window.show();
    return app.exec();
}
