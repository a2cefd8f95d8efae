// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
class QSize;
class QWidget;

namespace toolkit {

// Moves a window, frame included, to the centre of its screen.
void CentreOnScreen(QWidget& window);

// Gives a window an outer size: its frame, title bar included, measures `outer`. The frame is
// known only once the window manager has framed the shown window, so the size is set again when
// the window is first shown and first exposed, keeping its centre; later the user may resize it.
void SetOuterSize(QWidget& window, QSize outer);

} // namespace toolkit
