#pragma once

#include <QWidget>

namespace Kestrova {

// A circular gauge of how complete a checklist is: a faint track, an arc from the top clockwise over the
// fraction (green when full, orange when partly, secondary when empty) and the percent in its middle.
// The percent is given, so that the ring and the header always show the same figure. A fraction that is
// not a finite number is drawn as 0. Without a figure (the counts are not known) it is the track alone.
// GUI thread only.
class CompletionRing : public QWidget
{
    Q_OBJECT

public:
    explicit CompletionRing(int size = 44, QWidget *parent = nullptr);

    void setCompletion(double fraction, int percent);
    // No figure to show: no arc, no percent.
    void clearCompletion();
    bool hasCompletion() const { return m_hasCompletion; }
    double fraction() const { return m_fraction; }
    int percent() const { return m_percent; }
    // The colour the arc is drawn in.
    QColor arcColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    double m_fraction = 0;
    int m_percent = 0;
    bool m_hasCompletion = true;
};

} // namespace Kestrova
