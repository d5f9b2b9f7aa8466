#pragma once

#include "Views/Common/KeyboardHandOff.h"

#include <QPointer>
#include <QWidget>

namespace KestrovaCore {
class Decimal;
}

class QGroupBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Kestrova {

class HeroImageView;
class ImageCacheService;
class ImagePreview;
class InstructionsSection;
class PlainLabel;
class PriceLabel;
class SetDetailViewModel;
class SpinnerView;

// The first tab of an owned copy's detail: one scrolling page with the set's picture (a click opens an
// enlarged preview), its number, name, year, piece count and theme, how many copies of the set the
// collection holds, the retail price, the market value with its growth badge and the price paid for this
// copy, the stored price guides with a refresh button (the view model's sync), the building-instruction
// booklets and the copy's notes.
//
// It binds to the screen's view model: texts follow the copy's changes (brickSetChanged), the price guide
// and the booklets are rebuilt when refreshToken changes (the booklets also when a look-up found some: while the
// set has no booklet row, the found ones are shown), the refresh button follows isSyncing and the last
// sync failure shows under it. Texts from data are plain text. GUI thread only.
class OverviewTab : public QWidget
{
    Q_OBJECT

public:
    OverviewTab(SetDetailViewModel &viewModel, ImageCacheService &images, QWidget *parent = nullptr);
    ~OverviewTab() override;

    // The small growth badge: the percentage with "%+.1f%%", "arrow.up.right" in green for 0 and more,
    // "arrow.down.right" in red below 0.
    static QWidget *growthBadge(const KestrovaCore::Decimal &percent, QWidget *parent = nullptr);

    HeroImageView *hero() const { return m_hero; }
    ImagePreview *imagePreview() const;
    QPushButton *refreshButton() const { return m_refreshButton; }
    // The price guide group, or null when the copy has no set.
    QGroupBox *priceGuideGroup() const;
    InstructionsSection *instructionsSection() const { return m_instructions; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // Redraws the texts from the store (the copy may have changed).
    void refresh();

private:
    QWidget *makeHeader();
    QWidget *makeInventoryRow();
    QWidget *makePricesRow();
    QGroupBox *makePriceGuideGroup();
    void rebuildPriceGuide();
    void rebuildBooklets();
    void updateSyncState();
    void showImagePreview();

    SetDetailViewModel &m_viewModel;
    ImageCacheService &m_images;
    QScrollArea *m_scroll;
    HeroImageView *m_hero;
    PlainLabel *m_number;
    PlainLabel *m_name;
    PlainLabel *m_year;
    PlainLabel *m_pieces;
    QWidget *m_theme;
    PlainLabel *m_themeName;
    PlainLabel *m_inventoryNone;
    PlainLabel *m_inStock;
    PlainLabel *m_disposed;
    PriceLabel *m_retail;
    PriceLabel *m_market;
    QVBoxLayout *m_marketColumn;
    QWidget *m_badge = nullptr;
    PriceLabel *m_paid;
    QGroupBox *m_priceGuideGroup;
    QVBoxLayout *m_priceGuideLayout;
    QWidget *m_priceGuide = nullptr;
    QPushButton *m_refreshButton;
    SpinnerView *m_refreshSpinner;
    KeyboardHandOff m_refreshKeyboard { nullptr }; // waits on the spinner
    PlainLabel *m_syncError;
    InstructionsSection *m_instructions;
    QGroupBox *m_notesGroup;
    PlainLabel *m_notes;
    QPointer<ImagePreview> m_preview;
};

} // namespace Kestrova
