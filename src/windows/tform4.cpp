#include "tform4.h"

#include "toolkit/string_grid.h"

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"Réindexage des archives"_s);
    resize(304, 265);
    StringGrid2 = new toolkit::StringGrid(2, 2, this);
    StringGrid2->setGeometry(5, 8, 284, 185);
    StringGrid2->setColumnWidths({48, 211});
}

} // namespace keldrun
