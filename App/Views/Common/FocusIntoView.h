#pragma once

class QScrollArea;

namespace Kestrova {

// Makes `area` no Tab stop of its own (a scroll area shows no focus): Tab reaches the controls inside, which
// show theirs, and a control inside that takes the keyboard focus is scrolled into the area's view, also when
// the focus comes from outside the area (Tab or Shift+Tab from a control before or after it, a control
// focused by the window), where the area's own stepping does not scroll. A focus given by a press of a mouse
// button scrolls nothing: what was clicked is in view. Lasts as long as the area; GUI thread only.
void passFocusThrough(QScrollArea *area);

} // namespace Kestrova
