// The floor for start-up and memory: a bare Qt window of the list window's
// size with one label.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(460, 720);
    QLabel label(QStringLiteral("TovikTodo"), &window);
    label.move(16, 14);
    window.show();
    return QApplication::exec();
}
