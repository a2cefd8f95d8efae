#pragma once
// The about box, modal.
#include <QDialog>

namespace keldrun {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
};

} // namespace keldrun
