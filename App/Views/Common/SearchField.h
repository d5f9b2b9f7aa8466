#pragma once

class QLineEdit;
class QWidget;

namespace Kestrova {

// A toolbar search field: a magnifier in front, a clear button, 200 to 320 points wide.
QLineEdit *makeSearchField(QWidget *parent);

} // namespace Kestrova
