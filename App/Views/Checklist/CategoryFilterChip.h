#pragma once

#include <QAbstractButton>

namespace Kestrova {

// A small capsule with a category name (plain text, caption font) that selects or deselects one category
// of the checklist's category filter: accent text on a faint accent fill with an accent border when
// selected, else primary text on a faint grey fill; with the keyboard focus, a 2-point accent ring along
// its edge. Clicking emits clicked(); the window owns the selection. GUI thread only.
class CategoryFilterChip : public QAbstractButton
{
    Q_OBJECT

public:
    CategoryFilterChip(const QString &name, bool isSelected, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
};

} // namespace Kestrova
