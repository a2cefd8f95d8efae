// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the start-up measure: an empty Qt main window of the program's size; built
// with BARE_WINDOW_MENU, the same window with a one-entry menu bar, as a reference.
#include <QApplication>
#include <QMainWindow>
#ifdef BARE_WINDOW_MENU
#include <QMenuBar>
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Fen\u00EAtre nue"));
    window.resize(592, 355);
#ifdef BARE_WINDOW_MENU
    window.menuBar()->addMenu(QStringLiteral("Fichier"));
#endif
    window.show();
    return QApplication::exec();
}
