#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Organizador de grupos");
    QMainWindow w;
    w.setWindowTitle("Organizador de grupos");
    w.show();
    return app.exec();
}
