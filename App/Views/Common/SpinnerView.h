#pragma once

#include <QWidget>

class QTimer;

namespace Kestrova {

// A turning progress indicator of a fixed size; turns while visible.
class SpinnerView : public QWidget
{
    Q_OBJECT

public:
    explicit SpinnerView(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_phase = 0;
};

} // namespace Kestrova
