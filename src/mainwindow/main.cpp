// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fs.h"
#include "mainwindow/tform1.h"
#include "mainwindow/window_texts.h"
#include "toolkit/error_report.h"
#include "toolkit/fonts.h"
#include "toolkit/message_box.h"
#include "toolkit/pictures.h"
#include "toolkit/translation.h"
#include "windows/tform2.h"
#include "windows/tform3.h"
#include "windows/tform4.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The program's pictures are its own and the toolkit's stock ones: no desktop icon theme
    // is read for them. Reading one was the largest single cost of creating the windows.
    QIcon::setThemeSearchPaths({QStringLiteral(":/no-icon-theme")});
    toolkit::UseProgramPictures();
    // Every window uses the desktop font; made the default, it also serves what is made before
    // a window's own font is given (an editor's empty page), so no second font is loaded.
    QApplication::setFont(toolkit::DesktopFont(11));
    toolkit::SetApplicationTitle(QString::fromUtf16(keldrun::ProgramTitle));
    toolkit::UseFrenchForQtDialogs();
    toolkit::InstallCoreHooks();

    keldrun::TForm1 form1(core::ExecutablePath());
    if (!form1.created()) {
        return 1;
    }
    keldrun::TForm2 form2;
    keldrun::TForm3 form3;
    keldrun::TForm4 form4;
    form1.attachWindows(&form2, &form3, &form4);

    form1.show();
    form1.activateWindow();
    return QApplication::exec();
}
