// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hidden 10 x 10 image control that holds the 14 x 14 selection-mark picture; the grids
// draw the picture from it.
class QLabel;
class QPoint;
class QWidget;

namespace toolkit {

QLabel* MakeMarkImage(QWidget* parent, QPoint at);

} // namespace toolkit
