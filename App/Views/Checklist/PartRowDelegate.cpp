/*
 * Paints each row of a PartListModel for a list view and turns clicks on its drawn minus and plus
 * buttons into count steps. geometry() lays out a row from right to left: stepper, then check
 * mark, then text. Painting, hit testing, tooltips and clicks all use that one layout, so they
 * agree. paint() draws a header when the model has no line at the row and a line otherwise. Lines
 * read their counts, colours and button states from the optional checklist view model; without one
 * they show only quantities. The count column's four-digit width is cached per font in two mutable
 * members.
 */
#include "PartRowDelegate.h"

#include "ViewModels/PartListModel.h"
#include "ViewModels/PartsChecklistViewModel.h"
#include "Views/Common/ColorSwatch.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"
#include "Views/SetList/TileImageCache.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>

namespace Kestrova {

namespace {

// Pixel layout: kMargin pads the row's left and right edges and kSpacing separates picture, text,
// check mark and stepper. Each button is 26 by 22 and stands kStepperSpacing from the count, whose
// column is never narrower than kMinimumCountWidth.
constexpr int kMargin = 8;
constexpr int kSpacing = 10;
constexpr int kButtonWidth = 26;
constexpr int kButtonHeight = 22;
constexpr int kStepperSpacing = 4;
constexpr int kMinimumCountWidth = 36;

// The count's font is the row's font in bold. countWidth measures in it and paintLine draws in it,
// so the measured room matches the drawn text.
QFont boldBody(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

} // namespace

// The model and the image cache are held by reference. The checklist may be null, and every method
// that depends on it tests it first. An empty imageURL makes paintLine treat every picture as
// failed.
PartRowDelegate::PartRowDelegate(PartListModel &model, TileImageCache &images, PartsChecklistViewModel *checklist,
    std::function<QString(const PartLine &)> imageURL, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_images(images)
    , m_checklist(checklist)
    , m_imageURL(std::move(imageURL))
{
}

// This only stores the flags. Rows already on screen keep their old captions until the view
// repaints them.
void PartRowDelegate::setHiddenFields(bool hideColor, bool hideCategory)
{
    m_hideColor = hideColor;
    m_hideCategory = hideCategory;
}

// Without a checklist only the required quantity is shown; with one the view model's text for the
// line is used as it is.
QString PartRowDelegate::countText(const PartLine &line) const
{
    if (!m_checklist)
        return PartLines::quantityText(line.quantity);
    return m_checklist->countText(line);
}

// Joins the part number with whichever of colour and category is not hidden, two spaces apart. For
// example "3001  Red  Bricks", or "3001  Bricks" when the colour is hidden.
QString PartRowDelegate::detailText(const PartLine &line) const
{
    QStringList parts { line.partNum };
    if (!m_hideColor)
        parts.append(line.colorName);
    if (!m_hideCategory)
        parts.append(line.category);
    return parts.join(QStringLiteral("  "));
}

// The cases are tested in this order: plain text without a checklist, secondary while the count is
// unknown, green once owned reaches the quantity, secondary at zero, orange in between. With
// quantity 4: owned 4 or more is green, 0 is secondary and 1 to 3 is orange. A quantity of 0 is
// green even at 0 owned.
QColor PartRowDelegate::countColor(const PartLine &line, const QPalette &palette) const
{
    if (!m_checklist)
        return palette.color(QPalette::Text);
    if (!m_checklist->hasCount(line))
        return ViewStyle::secondaryText(palette);
    const qint32 owned = m_checklist->ownedCount(line);
    if (owned >= line.quantity)
        return ViewStyle::green();
    return owned < 1 ? ViewStyle::secondaryText(palette) : ViewStyle::orange();
}

// This needs a checklist that can count and at least one owned, so a step down never starts from
// zero.
bool PartRowDelegate::canDecrement(const PartLine &line) const
{
    return m_checklist && m_checklist->canCount() && m_checklist->ownedCount(line) >= 1;
}

// Stops at the required quantity: with quantity 4 and 4 owned, the plus button is disabled and a
// click on it does nothing.
bool PartRowDelegate::canIncrement(const PartLine &line) const
{
    return m_checklist && m_checklist->canCount() && m_checklist->ownedCount(line) < line.quantity;
}

QString PartRowDelegate::incrementName(const PartLine &line)
{
    //: Tooltip and description of the increment part count button of a line:
    //: %1 is the part name, %2 the colour name
    //% "Add one %1, %2"
    return qtTrId("accessibility.parts.increment.%@.%@").arg(line.partName, line.colorName);
}

QString PartRowDelegate::decrementName(const PartLine &line)
{
    //: Tooltip and description of the decrement part count button of a line:
    //: %1 is the part name, %2 the colour name
    //% "Remove one %1, %2"
    return qtTrId("accessibility.parts.decrement.%@.%@").arg(line.partName, line.colorName);
}

int PartRowDelegate::countWidth(const PartLine &line, const QFont &font) const
{
    const QFont countFont = boldBody(font);
    const QFontMetrics bold(countFont);
    // Room for counts of four digits (or of the quantity's digits, when more), marked unsaved, so that the
    // buttons keep their place while a count grows or its save fails and stand in one column down the list.
    // The four-digit room is measured once per font.
    const int digits = std::max<int>(4, int(QString::number(line.quantity).size()));
    // Measures the widest text a count of `digits` zeros could show, plus 4 pixels of slack. With
    // a checklist that is the owned-of-required text inside the unsaved mark; without one it is
    // the quantity text.
    auto roomFor = [&](int digits) {
        const QString zeros(digits, u'0');
        const QString widest = m_checklist
            ? qtTrId("detail.parts.ownedUnsaved").arg(qtTrId("detail.parts.ownedOfRequired.%d.%d").arg(zeros, zeros))
            : qtTrId("parts.quantity.%lld").arg(zeros);
        return bold.horizontalAdvance(widest) + 4;
    };
    // countFont is always bold and a default QFont is not, so the first call always measures.
    // Later calls measure again only when the row font changes.
    if (countFont != m_roomFont) {
        m_roomFont = countFont;
        m_fourDigitRoom = roomFor(4);
    }
    // Only quantities of five or more digits are measured on every call; quantity 12000, for
    // example, gives digits 5 and a fresh measurement.
    const int room = digits == 4 ? m_fourDigitRoom : roomFor(digits);
    // The current text may still be wider than the reserved room, so the column takes the largest
    // of the three widths.
    return std::max({ kMinimumCountWidth, room, bold.horizontalAdvance(countText(line)) + 4 });
}

// A header row has no line, so it gets an all-empty Geometry, and hit tests on it find nothing.
PartRowDelegate::Geometry PartRowDelegate::geometry(
    const QRect &rowRect, const QModelIndex &index, const QFont &font) const
{
    Geometry g;
    const PartLine *line = m_model.line(index.row());
    if (!line)
        return g;
    const int middle = rowRect.center().y();
    g.picture = QRect(rowRect.left() + kMargin, middle - pictureSize / 2, pictureSize, pictureSize);
    const int countWidth = this->countWidth(*line, font);
    // QRect::right() is left + width - 1, hence the + 1 wherever a rectangle must end exactly at
    // `right`.
    int right = rowRect.right() - kMargin;
    if (m_checklist) {
        // Example: a row from x 0 with width 400 gives right 391 and plus at 366. With a
        // countWidth of 80, count starts at 282 and minus at 252, which leaves the text to end
        // before 242.
        g.plus = QRect(right - kButtonWidth + 1, middle - kButtonHeight / 2, kButtonWidth, kButtonHeight);
        // The count spans the whole row height, so its centred text sits on the row's middle like
        // the buttons.
        g.count = QRect(g.plus.left() - kStepperSpacing - countWidth, rowRect.top(), countWidth, rowRect.height());
        g.minus = QRect(g.count.left() - kStepperSpacing - kButtonWidth, g.plus.top(), kButtonWidth, kButtonHeight);
        right = g.minus.left() - kSpacing;
        // The 16 by 16 check mark is reserved only for complete lines; otherwise it stays empty,
        // and paintLine and helpEvent skip it.
        if (m_checklist->isComplete(*line)) {
            g.checkmark = QRect(right - 16 + 1, middle - 8, 16, 16);
            right = g.checkmark.left() - kSpacing;
        }
    } else {
        g.count = QRect(right - countWidth + 1, rowRect.top(), countWidth, rowRect.height());
        right = g.count.left() - kSpacing;
    }
    // With pictureSize 32 the picture spans x 8 to 39, so the text starts at 50.
    const int left = g.picture.right() + 1 + kSpacing;
    // The width is clamped at zero when the row is too narrow, and 2 pixels are trimmed from the
    // top and bottom.
    g.text = QRect(left, rowRect.top() + 2, std::max(0, right - left), rowRect.height() - 4);
    return g;
}

// Only the stepper buttons are targets; the check mark and the count are not. Without a checklist
// nothing is hit.
PartRowDelegate::Hit PartRowDelegate::hitTest(
    const QRect &rowRect, const QModelIndex &index, const QFont &font, const QPoint &position) const
{
    if (!m_checklist)
        return Hit::none;
    const Geometry g = geometry(rowRect, index, font);
    if (g.minus.contains(position))
        return Hit::minus;
    if (g.plus.contains(position))
        return Hit::plus;
    return Hit::none;
}

QSize PartRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: the list gives every row its whole width, also after a scroll bar came.
    return QSize(0, rowHeight);
}

void PartRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The save and restore keep the line's or header's font, pen and antialiasing from reaching
    // the focus ring drawn after them.
    painter->save();
    if (const PartLine *line = m_model.line(index.row()))
        paintLine(painter, option, *line, index);
    else
        paintHeader(painter, option, index);
    painter->restore();
    // Keyboard focus: an accent ring inside the current row (a line or a section header) while the list has it;
    // a selected line's light fill leaves it in the accent colour.
    QStyleOptionViewItem ring(option);
    ring.state &= ~QStyle::State_Selected;
    ViewStyle::paintRowFocus(painter, ring);
}

// Headers get their title, their swatch flag and their colour from the model's item data roles,
// not from a PartLine.
void PartRowDelegate::paintHeader(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect rect = option.rect;
    painter->fillRect(rect, ViewStyle::quaternaryFill(option.palette));
    int left = rect.left() + kMargin;
    if (index.data(PartListModel::HasSwatchRole).toBool()) {
        // A 10 by 10 swatch sits on the row's middle, and the title moves 16 pixels right to clear
        // it.
        const QColor color = ColorSwatch::colorFromHex(index.data(PartListModel::ColorHexRole).toString());
        ColorSwatch::paint(
            painter, QRectF(left, rect.center().y() - 4.5, 10, 10), color, option.palette.color(QPalette::Text));
        left += 10 + 6;
    }
    painter->setFont(ViewStyle::headline());
    painter->setPen(option.palette.color(QPalette::Text));
    // The title ends kMargin before the row's right edge and is elided to fit.
    const QRect textRect(left, rect.top(), rect.right() - kMargin - left, rect.height());
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        painter->fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
}

void PartRowDelegate::paintLine(
    QPainter *painter, const QStyleOptionViewItem &option, const PartLine &line, const QModelIndex &index) const
{
    // A selected line gets a lightened highlight fill.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight).color().lighter(170));
    const Geometry g = geometry(option.rect, index, option.font);
    painter->setRenderHint(QPainter::Antialiasing);

    // The picture: the colour's swatch until it has loaded, a photo symbol when it cannot be had.
    const QString url = m_imageURL ? m_imageURL(line) : QString();
    QPixmap pixmap;
    // An empty URL counts as failed and shows the photo symbol without asking the cache. Otherwise
    // the cache is asked at the device's pixel ratio, so pictures stay sharp on high-density
    // screens.
    const auto status = url.isEmpty()
        ? TileImageCache::Status::failed
        : m_images.lookup(url, g.picture.size(), painter->device()->devicePixelRatioF(), &pixmap);
    switch (status) {
    case TileImageCache::Status::ready: {
        // The image is scaled to fit the 32 by 32 box with its aspect kept and is centred in it. A
        // 64 by 32 image, for example, is drawn 32 by 16.
        QSizeF size = pixmap.deviceIndependentSize();
        size.scale(QSizeF(g.picture.size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(QRectF(g.picture).center());
        painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        break;
    }
    case TileImageCache::Status::loading:
        ColorSwatch::paint(
            painter, QRectF(g.picture), ColorSwatch::colorFromHex(line.colorHex), option.palette.color(QPalette::Text));
        break;
    case TileImageCache::Status::failed:
        Symbols::paint(painter, QRectF(g.picture).adjusted(6, 6, -6, -6), QStringLiteral("photo"),
            ViewStyle::secondaryText(option.palette));
        break;
    }

    // Name, then number, colour and category.
    const QFont body = option.font;
    const QFont caption = ViewStyle::caption();
    const QFontMetrics bodyMetrics(body);
    const QFontMetrics captionMetrics(caption);
    // The name line, a 2-pixel gap and the caption line form one block centred in the text
    // rectangle.
    const int blockHeight = bodyMetrics.height() + 2 + captionMetrics.height();
    const int top = g.text.center().y() - blockHeight / 2;
    painter->setFont(body);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(QRect(g.text.left(), top, g.text.width(), bodyMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        bodyMetrics.elidedText(line.partName, Qt::ElideRight, g.text.width()));
    int x = g.text.left();
    const int captionTop = top + bodyMetrics.height() + 2;
    // Each caption is elided to the room left before the text's right edge, and x then moves past
    // the drawn text plus 6. Once x reaches the edge, the remaining captions are skipped.
    auto drawCaption = [&](const QString &text, const QFont &font, const QColor &color) {
        if (x >= g.text.right())
            return;
        const QFontMetrics metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, g.text.right() - x);
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(QRect(x, captionTop, g.text.right() - x, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        x += metrics.horizontalAdvance(shown) + 6;
    };
    const QColor secondary = ViewStyle::secondaryText(option.palette);
    // The part number is always shown, in a monospaced caption font; colour and category follow
    // unless hidden.
    drawCaption(line.partNum, ViewStyle::monospaced(caption), secondary);
    if (!m_hideColor)
        drawCaption(line.colorName, caption, secondary);
    if (!m_hideCategory)
        drawCaption(line.category, caption, ViewStyle::quaternaryText(option.palette));

    // The count, between its buttons in a checklist.
    if (!g.checkmark.isEmpty())
        Symbols::paint(painter, QRectF(g.checkmark), QStringLiteral("checkmark.circle.fill"), ViewStyle::green());
    if (m_checklist) {
        // Each button's enabled look follows the same test that editorEvent applies to clicks.
        paintButton(painter, option, g.minus, QStringLiteral("minus"), canDecrement(line));
        paintButton(painter, option, g.plus, QStringLiteral("plus"), canIncrement(line));
    }
    painter->setFont(boldBody(body));
    painter->setPen(countColor(line, option.palette));
    // The count text is centred in the column that countWidth sized with this same bold font.
    painter->drawText(g.count, Qt::AlignCenter | Qt::TextSingleLine, countText(line));
}

void PartRowDelegate::paintButton(
    QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect, const QString &symbol, bool enabled) const
{
    // Draws the bevel of a push button from the view's style, or the application's when the option
    // has no widget, so the drawn buttons look like the style's real ones.
    QStyleOptionButton button;
    button.rect = rect;
    button.palette = option.palette;
    button.state = QStyle::State_Raised | (enabled ? QStyle::State_Enabled : QStyle::State_None);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, widget);
    // The glyph takes the button text colour of the Active or the Disabled group, so a disabled
    // button also reads as disabled.
    QColor color = option.palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    // A 14 by 14 glyph is centred on the button.
    const QRectF glyph(QRectF(rect).center() - QPointF(7, 7), QSizeF(14, 14));
    Symbols::paint(painter, glyph, symbol, color);
}

// Tooltips come from hitTest for the buttons and from the accessible description for the check
// mark. Every other case, including headers and other help events, goes to the base class.
bool PartRowDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const PartLine *line = m_model.line(index.row());
    if (event->type() == QEvent::ToolTip && line) {
        const Hit hit = hitTest(option.rect, index, option.font, event->pos());
        if (hit != Hit::none) {
            QToolTip::showText(
                event->globalPos(), hit == Hit::plus ? incrementName(*line) : decrementName(*line), view);
            return true;
        }
        if (const QRect mark = geometry(option.rect, index, option.font).checkmark;
            !mark.isEmpty() && mark.contains(event->pos())) {
            // The check mark's name, as assistive tools read it.
            QToolTip::showText(event->globalPos(), index.data(Qt::AccessibleDescriptionRole).toString(), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Only mouse presses, releases and double clicks are handled here, and only with a checklist; all
// other events keep their default handling.
bool PartRowDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!m_checklist
        || (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
            && event->type() != QEvent::MouseButtonDblClick))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const Hit hit = hitTest(option.rect, index, option.font, mouse->position().toPoint());
    const PartLine *line = m_model.line(index.row());
    // A miss, a header row or a button other than the left one falls through to the base class, so
    // ordinary row selection keeps working.
    if (hit == Hit::none || !line || mouse->button() != Qt::LeftButton)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // A press on a button is the button's: the row is not selected by it. A click counts when it is released,
    // but the second click of a double click counts at its double-click event: the view hands the release that
    // ends a double click to no delegate, and each click counts once however quickly they follow.
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    // A copy: the view model may rebuild the list (and with it the line) while it handles the click.
    const PartLine clicked = *line;
    // The limits are checked again, so a click on a disabled button changes nothing but is still
    // consumed.
    if (hit == Hit::plus && canIncrement(clicked))
        m_checklist->increment(clicked);
    else if (hit == Hit::minus && canDecrement(clicked))
        m_checklist->decrement(clicked);
    return true;
}

} // namespace Kestrova
