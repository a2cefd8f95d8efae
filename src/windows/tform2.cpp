// SPDX-License-Identifier: GPL-3.0-or-later
#include "tform2.h"

#include "toolkit/pictures.h"
#include "toolkit/screen.h"

#include <QFile>
#include <QShortcut>
#include <QTextEdit>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

TForm2::TForm2(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(u"KELDRUN ARCHIVE   - Mode d'emploi -"_s);
    setWindowIcon(toolkit::ProgramIcon(u"game.xpm"_s));
    toolkit::SetOuterSize(*this, {598, 300});
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(u"RichEdit1"_s);
    RichEdit1->setAcceptRichText(false);
    // Read and copied, never typed into: typing there was kept nowhere.
    RichEdit1->setReadOnly(true);
    RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont courier(u"Courier New"_s);
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(13);
    RichEdit1->setFont(courier);
    RichEdit1->setTextColor(Qt::black);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCentralWidget(RichEdit1);
    // Escape closes it, as it closes the dialogs; the text has no use for the key.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void TForm2::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!centred_) {
        centred_ = true;
        // The text is laid out when first wanted, not at start-up: many users never open it.
        QFile usage(u":/texts/usage.txt"_s);
        if (usage.open(QIODevice::ReadOnly)) {
            RichEdit1->setPlainText(QString::fromUtf8(usage.readAll()));
        }
        toolkit::CentreOnScreen(*this);
    }
}

} // namespace keldrun
