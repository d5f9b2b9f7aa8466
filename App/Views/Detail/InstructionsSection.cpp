/*
 * Builds a group with a header (title and an optional page link), a grid of booklet cells and a
 * loading row. setPageURL validates the page address and shows or hides the link. setBooklets
 * replaces every cell and recomputes the column count. setLoading and setBooklets both go through
 * updateLoadingRow, so the row appears only while a look-up runs and the grid is empty. Each
 * cell's click opens its PDF through LinkOpener, and showEvent emits appeared() on every show.
 */
#include "InstructionsSection.h"

#include "Views/Common/CachedAsyncImage.h"
#include "Views/Common/LinkOpener.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/SpinnerView.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"

#include <Services/Network/WebAddress.h>

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

constexpr qreal kRadius = 6;
constexpr int kSpacing = 16;

// A rounded, faintly filled 3:4 block with the "book.closed" symbol, fitted into its rectangle.
class BookletPlaceholder : public QWidget
{
public:
    explicit BookletPlaceholder(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("bookletPlaceholder"));
        Symbols::tag(this, QStringLiteral("book.closed"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fits a 3:4 box inside the widget and centres it. For a 200 x 120 widget the box is 90 x
        // 120 at x = 55.
        const QSizeF size = QSizeF(3, 4).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
        const QRectF box(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        QPainterPath path;
        path.addRoundedRect(box, kRadius, kRadius);
        painter.fillPath(path, ViewStyle::quaternaryFill(palette()));
        // The symbol is a square whose side is the line height of the title2 font.
        const qreal side = QFontMetricsF(ViewStyle::title2()).height();
        Symbols::paint(&painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
            QStringLiteral("book.closed"), ViewStyle::secondaryText(palette()));
    }
};

} // namespace

InstructionsSection::InstructionsSection(ImageCacheService &images, const Texts &texts, QWidget *parent)
    : QGroupBox(parent)
    , m_images(images)
{
    setObjectName(QStringLiteral("instructionsSection"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = new PlainLabel(texts.title, this);
    title->setFont(ViewStyle::headline());
    header->addWidget(title);
    header->addStretch(1);
    m_link = new QPushButton(Symbols::icon(QStringLiteral("safari")), texts.viewOnLego, this);
    m_link->setObjectName(QStringLiteral("viewOnLego"));
    Symbols::tag(m_link, QStringLiteral("safari"));
    m_link->setFont(ViewStyle::caption());
    m_link->hide();
    connect(m_link, &QPushButton::clicked, this, [this] {
        // The button is visible only when m_pageURL is set, but the check also guards a click that
        // arrives after the address was cleared.
        if (m_pageURL)
            LinkOpener::openOrTell(this, QUrl(*m_pageURL));
    });
    header->addWidget(m_link);
    column->addLayout(header);

    m_grid = new QWidget(this);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 4, 0, 4);
    m_gridLayout->setHorizontalSpacing(kSpacing);
    m_gridLayout->setVerticalSpacing(kSpacing);
    m_grid->hide();
    column->addWidget(m_grid);

    m_loadingRow = new QWidget(this);
    m_loadingRow->setObjectName(QStringLiteral("loadingRow"));
    auto *loading = new QHBoxLayout(m_loadingRow);
    loading->setContentsMargins(0, 8, 0, 8);
    loading->setSpacing(6);
    loading->addStretch(1);
    loading->addWidget(new SpinnerView(14, m_loadingRow));
    auto *loadingText = new PlainLabel(texts.loading, m_loadingRow);
    loadingText->setFont(ViewStyle::callout());
    ViewStyle::dimText(loadingText);
    loading->addWidget(loadingText);
    loading->addStretch(1);
    m_loadingRow->hide();
    column->addWidget(m_loadingRow);
}

QPushButton *InstructionsSection::pageLink() const
{
    return m_pageURL ? m_link : nullptr;
}

bool InstructionsSection::isLoadingRowShown() const
{
    return !m_loadingRow->isHidden();
}

void InstructionsSection::setPageURL(const std::optional<QString> &url)
{
    // The address is kept only when it parses in strict mode and WebAddress::isWebLink accepts it;
    // otherwise it is cleared and the link hides.
    m_pageURL = url && QUrl(*url, QUrl::StrictMode).isValid() && WebAddress::isWebLink(*url) ? url : std::nullopt;
    m_link->setVisible(m_pageURL.has_value());
}

void InstructionsSection::setLoading(bool loading)
{
    m_loading = loading;
    updateLoadingRow();
}

void InstructionsSection::updateLoadingRow()
{
    // Once any cell exists, the row hides even if a look-up is still running.
    m_loadingRow->setVisible(m_loading && m_cells.isEmpty());
}

void InstructionsSection::setBooklets(const QList<Booklet> &booklets)
{
    // Deleting the old cells also takes them out of the grid layout, so the new cells start from
    // empty slots.
    qDeleteAll(m_cells);
    m_cells.clear();
    // Clears the stretch of the previous columns, so columns the new list no longer uses keep no
    // room.
    for (int column = 0; column < m_columns; ++column)
        m_gridLayout->setColumnStretch(column, 0);
    // Cells fill rows of four. With 6 booklets there are 4 columns, and cell 5 goes to row 1,
    // column 1. With 2 booklets there are 2 columns.
    m_columns = int(qMin<qsizetype>(booklets.size(), maximumColumns));
    for (qsizetype i = 0; i < booklets.size(); ++i) {
        QWidget *cell = makeCell(booklets[i]);
        m_gridLayout->addWidget(cell, int(i / maximumColumns), int(i % maximumColumns));
        m_cells.append(cell);
    }
    for (int column = 0; column < m_columns; ++column) {
        m_gridLayout->setColumnStretch(column, 1);
        m_gridLayout->setColumnMinimumWidth(column, 10);
    }
    m_grid->setVisible(!m_cells.isEmpty());
    updateLoadingRow();
}

QWidget *InstructionsSection::makeCell(const Booklet &booklet)
{
    // A booklet whose PDF address is not a web link still takes its grid slot, as a bare widget
    // that does nothing.
    if (!WebAddress::isWebLink(booklet.pdfURL)) {
        auto *empty = new QWidget(m_grid);
        empty->setObjectName(QStringLiteral("emptyBookletCell"));
        return empty;
    }
    auto *cell = new QPushButton(m_grid);
    cell->setObjectName(QStringLiteral("bookletCell"));
    cell->setFlat(true);
    cell->setCursor(Qt::PointingHandCursor);
    cell->setToolTip(booklet.title);
    cell->setAccessibleName(booklet.title);
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    QWidget *cover;
    if (booklet.coverImageURL) {
        auto *image = new CachedAsyncImage(m_images, cell);
        image->setPlaceholder(new BookletPlaceholder);
        image->setCornerRadius(kRadius);
        image->setURL(*booklet.coverImageURL);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        cover = image;
    } else {
        cover = new BookletPlaceholder(cell);
    }
    cover->setFixedHeight(coverHeight);
    // The minimum width is 90 points, which keeps the 3:4 shape at the 120-point height.
    cover->setMinimumWidth(coverHeight * 3 / 4);
    layout->addWidget(cover);
    auto *title = new PlainLabel(cell);
    title->setObjectName(QStringLiteral("bookletTitle"));
    title->setFont(ViewStyle::caption());
    title->setAlignment(Qt::AlignCenter);
    // The title is cut with an ellipsis at 160 pixels, so it stays on one line.
    title->setText(QFontMetrics(title->font()).elidedText(booklet.title, Qt::ElideRight, 160));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(title);
    // The minimum height is the cover, the top and bottom margins (8 + 8), the 6-point spacing and
    // the title's height.
    cell->setMinimumHeight(coverHeight + 16 + 6 + title->sizeHint().height());
    const QUrl pdf(booklet.pdfURL);
    // The URL is captured by value, so the click does not depend on the Booklet passed in.
    connect(cell, &QPushButton::clicked, this, [this, pdf] { LinkOpener::openOrTell(this, pdf); });
    return cell;
}

void InstructionsSection::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Emitted on every show, including each time the section is shown again, not only the first.
    emit appeared();
}

} // namespace Kestrova
