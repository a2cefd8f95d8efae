#pragma once
// The help window: the usage text, modeless.
#include <QWidget>

class QTextEdit;

namespace keldrun {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QTextEdit* RichEdit1;
};

} // namespace keldrun
