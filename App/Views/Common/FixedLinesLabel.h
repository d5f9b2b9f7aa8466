#pragma once

#include "PlainLabel.h"

namespace Kestrova {

// A plain label whose room does not depend on its text: it is as high as a fixed number of lines of its font,
// and it keeps that room in its layout while it is hidden, so that nothing around it moves as its text comes,
// changes or goes. The text wraps at word boundaries within the label's width, into as many lines as its
// height holds; a text that needs more has the last of them elided at its end, and then shows whole as the
// label's tool tip. Its width hint is its margins only: a long text never widens its layout.
//
// text() is the whole text, which assistive tools read. GUI thread only.
class FixedLinesLabel : public PlainLabel
{
    Q_OBJECT

public:
    explicit FixedLinesLabel(int lines, QWidget *parent = nullptr);

    int lineCount() const { return m_lines; }
    // The lines as drawn at the label's present size.
    QStringList shownLines() const;
    // Whether the text needs more lines than are drawn.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The lines the label's present height holds (one at least).
    int fittingLines() const;

    int m_lines;
};

} // namespace Kestrova
