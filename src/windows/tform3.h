// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box, modal.
#include <QDialog>

class QLabel;
class QPushButton;

namespace keldrun {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* BitBtn1;
};

} // namespace keldrun
