#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VLM"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VLM"));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
