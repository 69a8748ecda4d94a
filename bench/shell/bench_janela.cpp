// A bare Qt window: the floor against which the client's start to its login window is measured.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget janela;
    janela.setWindowTitle(QStringLiteral("Janela vazia"));
    janela.resize(400, 300);
    janela.show();
    return QApplication::exec();
}
