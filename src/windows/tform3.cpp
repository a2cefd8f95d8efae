// SPDX-License-Identifier: GPL-3.0-or-later
#include "tform3.h"

#include "toolkit/fonts.h"
#include "toolkit/pictures.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

namespace {
// Builds a fixed-size box of three text lines and an OK button, all placed by hand and owned by
// the dialog through Qt's parent link. The helpers make a placed label and recolour its text; the
// constructor does the rest.
QLabel* MakeLine(QWidget* parent, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// A palette, not a style sheet: a style sheet brings its own style engine into the program at
// start-up, for two colours.
void SetTextColour(QLabel& label, const QColor& colour) {
    // Works on a copy of the label's palette, so that its other colours stay as they are.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}
} // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"A propos"_s);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(toolkit::DesktopFont(11));
    setFixedSize(224, 183);

    Label2 = MakeLine(this, u"2026, l'équipe Keldrun"_s, {40, 48, 149, 13});
    Label3 = MakeLine(this, u"Licence GNU GPL 3 ou ultérieure"_s, {24, 72, 173, 13});
    // Taken from the dialog's font, so it must come after setFont() above: same face and size,
    // only bolder.
    QFont bold = font();
    bold.setBold(true);
    Label3->setFont(bold);
    SetTextColour(*Label3, Qt::blue);
    Label4 = MakeLine(this, u"Écrit en C++ avec Qt"_s, {16, 96, 193, 41});
    QFont large = toolkit::DesktopFont(16);
    large.setBold(true);
    Label4->setFont(large);
    SetTextColour(*Label4, Qt::darkCyan);
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setWordWrap(true);

    BitBtn1 = new QPushButton(toolkit::ProgramIcon(toolkit::kOkPicture), u"OK"_s, this);
    BitBtn1->setGeometry(72, 152, 75, 25);
    // Enter presses OK; Escape and the close box end the dialog through reject() instead.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace keldrun
