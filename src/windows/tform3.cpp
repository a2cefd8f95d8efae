#include "tform3.h"

namespace keldrun {
using namespace Qt::Literals::StringLiterals;

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"A propos"_s);
    setFixedSize(224, 183);
}

} // namespace keldrun
