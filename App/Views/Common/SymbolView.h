#pragma once

#include <QColor>
#include <QWidget>

namespace Kestrova {

// Shows one symbol at a fixed size in one colour (the accent tint of the setup sheet's icon, the green
// check of the detail's in-collection label, ...). The default colour is the palette's dimmed text.
// Its symbol name is kept in the "symbolName" property.
class SymbolView : public QWidget
{
    Q_OBJECT

public:
    explicit SymbolView(const QString &symbolName, int size, QWidget *parent = nullptr);

    QString symbolName() const;
    void setSymbolName(const QString &symbolName);
    // An invalid colour means the palette's dimmed text colour.
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    QColor m_color;
};

} // namespace Kestrova
