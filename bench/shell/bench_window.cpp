// A bare Qt window: the floor against which the client's start to its login window is measured.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Janela vazia"));
    window.resize(400, 300);
    window.show();
    return QApplication::exec();
}
