// SPDX-License-Identifier: GPL-3.0-or-later
#include "fonts.h"

#include <QStringList>

namespace toolkit {
using namespace Qt::Literals::StringLiterals;

// Builds a font from families tried in order, sized in pixels so screen resolution does not scale
// it.
QFont DesktopFont(int pixelSize) {
    QFont font;
    font.setFamilies({u"MS Sans Serif"_s, u"Liberation Sans"_s, u"Arial"_s});
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace toolkit
