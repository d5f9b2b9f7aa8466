#pragma once

#include <QFont>
#include <QStyledItemDelegate>

#include <functional>

namespace Kestrova {

class PartListModel;
class PartsChecklistViewModel;
class TileImageCache;
struct PartLine;

// Draws the rows of a PartListModel in one item view: section headers (a colour swatch and the colour's
// name, or a plain title) and part lines: the part's picture (a swatch of its colour until it has loaded),
// its name, and below it the part number, the colour name and the category (the field the list is grouped
// by left out).
//
// With a checklist view model each line ends in a count stepper: a minus button, "owned of required"
// (green when complete, orange when partly found, secondary when nothing is found; only the quantity
// required, secondary, while the line's count is not known) and a plus button, and a green check mark
// before them when the line is complete. The buttons are drawn, not widgets: a click is
// hit-tested against the row's geometry and calls the view model's increment or decrement for the line,
// so a list of thousands of lines holds no widget per row; every click counts once, also each of a double
// click. Without one, each line ends in its quantity. The count's column has room for four digits on each
// side, so the buttons keep their place as counts grow.
// The current row shows the keyboard focus (an accent ring) while the list has it. Hovering a button shows
// its name. While the copy is gone (deleted meanwhile) or its counts cannot be read, both buttons are
// disabled.
//
// Every text from data is drawn as plain text. GUI thread only; the model, the image cache and the view
// model must outlive the delegate.
class PartRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 40;
    static constexpr int pictureSize = 32;

    enum class Hit { none, minus, plus };

    struct Geometry
    {
        QRect picture;
        QRect text;
        QRect checkmark; // empty without a check mark
        QRect minus; // empty without a stepper
        QRect count;
        QRect plus;
    };

    PartRowDelegate(PartListModel &model, TileImageCache &images, PartsChecklistViewModel *checklist,
        std::function<QString(const PartLine &)> imageURL, QObject *parent = nullptr);

    // Which of the colour and the category a line leaves out (the one the list is grouped by).
    void setHiddenFields(bool hideColor, bool hideCategory);

    Geometry geometry(const QRect &rowRect, const QModelIndex &index, const QFont &font) const;
    Hit hitTest(const QRect &rowRect, const QModelIndex &index, const QFont &font, const QPoint &position) const;

    // The texts a line shows (for tests and assistive tools).
    QString countText(const PartLine &line) const;
    QString detailText(const PartLine &line) const;
    QColor countColor(const PartLine &line, const QPalette &palette) const;
    bool canDecrement(const PartLine &line) const;
    bool canIncrement(const PartLine &line) const;
    // What the plus and minus buttons of a line do, with its part and colour ("Add one Brick 2 x 4, Red"):
    // their tooltips and the descriptions of the list's row actions.
    static QString incrementName(const PartLine &line);
    static QString decrementName(const PartLine &line);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    int countWidth(const PartLine &line, const QFont &font) const;
    void paintHeader(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintLine(
        QPainter *painter, const QStyleOptionViewItem &option, const PartLine &line, const QModelIndex &index) const;
    void paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect, const QString &symbol,
        bool enabled) const;

    PartListModel &m_model;
    TileImageCache &m_images;
    PartsChecklistViewModel *m_checklist;
    std::function<QString(const PartLine &)> m_imageURL;
    bool m_hideColor = false;
    bool m_hideCategory = false;
    // The count column's room for four-digit counts, measured in this font.
    mutable QFont m_roomFont;
    mutable int m_fourDigitRoom = 0;
};

} // namespace Kestrova
