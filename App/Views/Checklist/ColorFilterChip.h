#pragma once

#include <QAbstractButton>

namespace Kestrova {

// A round colour dot that selects or deselects one colour of the checklist's colour filter: the colour of
// its hex code in a 20-point circle with 2 points around it; a 2.5-point accent ring when selected, else a
// faint 1-point one; with the keyboard focus, an accent ring around the dot. Its tooltip and accessible
// name are the colour's name as plain text. Clicking emits clicked(); the window owns the selection. GUI
// thread only.
class ColorFilterChip : public QAbstractButton
{
    Q_OBJECT

public:
    ColorFilterChip(const QString &hexCode, const QString &name, bool isSelected, QWidget *parent = nullptr);

    const QString &hexCode() const { return m_hexCode; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_hexCode;
    bool m_selected;
};

} // namespace Kestrova
