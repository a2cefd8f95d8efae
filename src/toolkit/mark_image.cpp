// SPDX-License-Identifier: GPL-3.0-or-later
#include "mark_image.h"

#include "pictures.h"

#include <QLabel>

namespace toolkit {
using namespace Qt::Literals::StringLiterals;

// Makes a hidden label, child of `parent`, that carries the mark picture; its 10 x 10 geometry
// leaves the pixmap unscaled.
QLabel* MakeMarkImage(QWidget* parent, QPoint at) {
    auto* image = new QLabel(parent);
    image->setGeometry(at.x(), at.y(), 10, 10);
    image->setPixmap(ProgramPicture(u"mark.xpm"_s));
    image->hide();
    return image;
}

} // namespace toolkit
