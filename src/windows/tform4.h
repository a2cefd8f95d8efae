#pragma once
// The reindex window: the new number of every archive, typed by hand.
#include <QDialog>

namespace toolkit {
class StringGrid;
}

namespace keldrun {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    toolkit::StringGrid* StringGrid2;
};

} // namespace keldrun
