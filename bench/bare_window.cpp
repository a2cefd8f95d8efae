// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the start-up measure: an empty Qt main window of the program's size.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Fen\u00EAtre nue"));
    window.resize(592, 355);
    window.show();
    return QApplication::exec();
}
