#include "tform2.h"

#include <QTextEdit>
#include <QVBoxLayout>

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(u"KELDRUN ARCHIVE   - Mode d'emploi -"_s);
    setWindowIcon(QIcon(u":/pictures/game.xpm"_s));
    resize(598, 300);
    RichEdit1 = new QTextEdit(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichEdit1);
}

} // namespace keldrun
