// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the start-up measure: an empty Qt main window of the program's size; built
// with BARE_WINDOW_MENU, the reference of the goal: the same window with a one-entry menu bar
// and a label, a window that draws text.
#include <QApplication>
#include <QMainWindow>
#ifdef BARE_WINDOW_MENU
#include <QLabel>
#include <QMenuBar>
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Fen\u00EAtre nue"));
    window.resize(592, 355);
#ifdef BARE_WINDOW_MENU
    window.menuBar()->addMenu(QStringLiteral("Fichier"));
    window.setCentralWidget(new QLabel(QStringLiteral("Sauvegardes actuelles"), &window));
#endif
    window.show();
    return QApplication::exec();
}
