#pragma once

#include <QGroupBox>
#include <QList>
#include <QString>

#include <optional>

class QGridLayout;
class QPushButton;

namespace Kestrova {

class ImageCacheService;
class PlainLabel;

// The group of a set's building-instruction booklets, in the overview of an owned copy and in the catalog
// set detail: a header with the title and, when the page address is a valid web address, a link to the toy
// maker's instructions page; below it the booklet grid (min(n, 4) equal columns, 16 points apart, cells in
// the given order), or a loading row while a look-up runs and there are no booklets, or nothing.
//
// A booklet cell shows the cover (a CachedAsyncImage whose placeholder is the booklet placeholder, at most
// 120 points high, rounded corners of 6) or the booklet placeholder, and the title on one line. It opens the
// booklet's PDF on a click only when the address is an http or https link; any other address gives an
// empty cell.
//
// The section asks nothing itself: appeared() tells its owner each time it comes on screen, so that a view
// model can start a look-up. GUI thread only; the image cache must outlive the section.
class InstructionsSection : public QGroupBox
{
    Q_OBJECT

public:
    struct Texts
    {
        QString title;
        QString viewOnLego;
        QString loading;
    };
    struct Booklet
    {
        QString title;
        QString pdfURL;
        std::optional<QString> coverImageURL;
    };

    static constexpr int maximumColumns = 4;
    static constexpr int coverHeight = 120;

    InstructionsSection(ImageCacheService &images, const Texts &texts, QWidget *parent = nullptr);

    void setPageURL(const std::optional<QString> &url);
    void setBooklets(const QList<Booklet> &booklets);
    void setLoading(bool loading);

    // The link button, or null when the page address is not valid.
    QPushButton *pageLink() const;
    const std::optional<QString> &pageURL() const { return m_pageURL; }
    int columnCount() const { return m_columns; }
    // The cells in the grid's order; a cell is a QPushButton when it opens its PDF, else an empty widget.
    const QList<QWidget *> &cells() const { return m_cells; }
    bool isLoadingRowShown() const;

signals:
    void appeared();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeCell(const Booklet &booklet);
    void updateLoadingRow();

    ImageCacheService &m_images;
    QPushButton *m_link;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QWidget *m_loadingRow;
    std::optional<QString> m_pageURL;
    QList<QWidget *> m_cells;
    int m_columns = 0;
    bool m_loading = false;
};

} // namespace Kestrova
