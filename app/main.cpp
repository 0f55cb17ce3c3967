#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("Brevandor"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarnwick"));
    window.resize(900, 600);
    window.show();
    return QApplication::exec();
}
