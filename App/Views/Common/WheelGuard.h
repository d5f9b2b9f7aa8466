#pragma once

class QWidget;

namespace Kestrova {

// The wheel over a value control (a combo box, a spin box or date edit, a slider; not a scroll bar) that does
// not have the keyboard focus scrolls the view the control lies in, and the control keeps its value: a
// collector who scrolls a form past its pickers changes none of them. The wheel goes to the nearest scroll
// area whose viewport holds the control; when that area cannot scroll further, or the control lies in none,
// the wheel goes on to the control's parents as if the control were not there. A control the collector
// focused (clicked or tabbed into) takes the wheel as the desktop's controls do. The wheel no longer gives a
// control the focus.
//
// guardWheel() guards the value controls at and below `root` as they are at the call: a control made later
// needs a call of its own. Guarding a control again changes nothing. GUI thread only.
void guardWheel(QWidget *root);

} // namespace Kestrova
