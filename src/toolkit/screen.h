#pragma once
class QWidget;

namespace toolkit {

// Moves a window, frame included, to the centre of its screen.
void CentreOnScreen(QWidget& window);

} // namespace toolkit
