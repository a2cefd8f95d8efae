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

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool centred_ = false; // centred on the screen when first shown
};

} // namespace keldrun
