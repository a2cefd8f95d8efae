// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own pictures, linked in under ":/pictures/". Each is read with its format
// named by its suffix: left to guess, the toolkit would load every image plug-in it has
// (and their libraries) at the first picture, a cost paid at start-up for nothing.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace toolkit {

// `name` is the file name under ":/pictures/", such as "ok.png". A null pixmap when absent.
QPixmap ProgramPicture(const QString& name);
QIcon ProgramIcon(const QString& name);

// Look-alikes of the toolkit's stock button pictures, drawn by this program.
inline const QString kOkPicture = QStringLiteral("ok.png");
inline const QString kCancelPicture = QStringLiteral("cancel.png");
inline const QString kHelpPicture = QStringLiteral("help.png");
inline const QString kIgnorePicture = QStringLiteral("ignore.png");
// A savegame that an archive holds: a small archive box.
inline const QString kArchivedPicture = QStringLiteral("archived.xpm");

// Makes the toolkit's own widgets (the menu bar's overflow button ...) take these pictures
// too, rather than stock ones read through the plug-in scan. Call before making windows.
void UseProgramPictures();

} // namespace toolkit
