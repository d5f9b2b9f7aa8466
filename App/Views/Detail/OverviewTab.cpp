/*
 * Builds a scrolling detail page for one owned copy of a set and keeps it in step with a
 * SetDetailViewModel. The constructor builds every widget once through the make* helpers and keeps
 * pointers to the pieces that change. refresh rewrites texts, prices and visibility from the copy
 * and its catalog set. rebuildPriceGuide and rebuildBooklets replace the price guide view and the
 * booklet list as a whole, and updateSyncState swaps the refresh button for a spinner. View-model
 * signals call these four, and the constructor calls each once at its end so the page is filled
 * before any signal arrives.
 */
#include "OverviewTab.h"

#include "HeroImageView.h"
#include "ImagePreview.h"
#include "InstructionsSection.h"
#include "PriceGuideView.h"
#include "Views/Common/FocusIntoView.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/PriceLabel.h"
#include "Views/Common/SpinnerView.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/ViewTexts.h"

#include <Models/BrickSet.h>
#include <Models/CachedInstructionURL.h>
#include <Models/CachedPriceGuide.h>
#include <Models/CatalogSet.h>
#include <Services/Instructions/LegoInstructionsService.h>
#include <ViewModels/Formatters.h>
#include <ViewModels/PriceGuidePresentation.h>
#include <ViewModels/SetDetailViewModel.h>

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

// Creates an empty PlainLabel owned by parent, with the object name and font already set; the
// caller or refresh fills in the text later.
PlainLabel *label(const QString &name, const QFont &font, QWidget *parent)
{
    auto *result = new PlainLabel(parent);
    result->setObjectName(name);
    result->setFont(font);
    return result;
}

// A sunken horizontal rule used to separate the header, inventory and price sections.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The body font scaled by 1.15, used for the three prices; for example, a 13pt body font gives
// about 14.95pt.
QFont title3()
{
    QFont font = ViewStyle::body();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    return font;
}

// A symbol beside a plain text, as in the facts row.
QWidget *iconLabel(const QString &symbol, PlainLabel *text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *icon = new SymbolView(symbol, 16, box);
    // The colour comes from the parent's palette when the widget is built, so a later palette
    // change does not recolour the icon.
    icon->setColor(ViewStyle::secondaryText(parent->palette()));
    // The label was created under another widget by label(); here it moves into this box so that
    // icon and text sit in one layout and can be hidden together.
    text->setParent(box);
    ViewStyle::setTextColor(text, ViewStyle::secondaryText(parent->palette()));
    layout->addWidget(icon);
    layout->addWidget(text);
    return box;
}

// Stacks a caption above a price in a new column appended to row, and gives the price tabular
// digits so that figures line up. The column is returned so a caller can add more under the price,
// as refresh does with the growth badge.
QVBoxLayout *priceColumn(const QString &caption, PriceLabel *price, QHBoxLayout *row, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    auto *title = new PlainLabel(caption, parent);
    title->setFont(ViewStyle::caption());
    ViewStyle::setTextColor(title, ViewStyle::secondaryText(parent->palette()));
    price->setFont(PriceLabel::tabularDigits(title3()));
    column->addWidget(title);
    column->addWidget(price);
    row->addLayout(column);
    return column;
}

} // namespace

QWidget *OverviewTab::growthBadge(const KestrovaCore::Decimal &percent, QWidget *parent)
{
    // The Decimal becomes a double only for the printed text; the colour and arrow come from
    // isRising on the exact value.
    const double value = percent.toDouble();
    const bool rising = PriceGuidePresentation::isRising(percent);
    const QColor color = rising ? ViewStyle::green() : ViewStyle::red();
    const QString symbol = rising ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right");
    auto *badge = new QWidget(parent);
    badge->setObjectName(QStringLiteral("growthBadge"));
    Symbols::tag(badge, symbol);
    auto *layout = new QHBoxLayout(badge);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *icon = new SymbolView(symbol, 10, badge);
    icon->setColor(color);
    // Always shows a sign and one decimal: 12.34 gives "+12.3%", -3.06 gives "-3.1%".
    const QString text = QString::asprintf("%+.1f%%", value);
    auto *textLabel = new PlainLabel(text, badge);
    textLabel->setObjectName(QStringLiteral("growthText"));
    textLabel->setFont(PriceLabel::tabularDigits(ViewStyle::caption()));
    ViewStyle::setTextColor(textLabel, color);
    // The accessible name is the same percentage text, so a screen reader reads exactly what is
    // shown.
    badge->setAccessibleName(text);
    layout->addWidget(icon);
    layout->addWidget(textLabel);
    // The stretch keeps the icon and text packed at the left when the market column is wider than
    // the badge.
    layout->addStretch(1);
    return badge;
}

OverviewTab::OverviewTab(SetDetailViewModel &viewModel, ImageCacheService &images, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_images(images)
{
    setObjectName(QStringLiteral("overviewTab"));
    // content has no parent yet; m_scroll->setWidget takes ownership of it further down.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(
        ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin);
    column->setSpacing(20);

    m_hero = new HeroImageView(images, content);
    // A click on the picture opens the enlarged preview; showImagePreview ignores the click when
    // there is nothing to show or a preview is already open.
    connect(m_hero, &HeroImageView::clicked, this, &OverviewTab::showImagePreview);
    column->addWidget(m_hero);
    column->addWidget(makeHeader());
    column->addWidget(divider(content));
    column->addWidget(makeInventoryRow());
    column->addWidget(divider(content));
    column->addWidget(makePricesRow());
    // Kept as a member so refresh can hide it and priceGuideGroup() can report it.
    m_priceGuideGroup = makePriceGuideGroup();
    column->addWidget(m_priceGuideGroup);

    m_instructions = new InstructionsSection(images,
        {
            //% "Building Instructions"
            qtTrId("detail.overview.instructions"),
            //% "View on LEGO.com"
            qtTrId("detail.overview.viewOnLego"),
            //% "Loading booklets…"
            qtTrId("detail.overview.loadingBooklets"),
        },
        content);
    // Booklets are requested only once the section reports that it appeared, not when the page is
    // built. The view model is the context object, so the connection ends with it.
    connect(m_instructions, &InstructionsSection::appeared, &m_viewModel,
        [this] { m_viewModel.loadInstructionsIfNeeded(); });
    // The section's loading state follows the view model's flag; rebuildBooklets also sets it
    // after each rebuild.
    connect(&m_viewModel, &SetDetailViewModel::isLoadingInstructionsChanged, this,
        [this] { m_instructions->setLoading(m_viewModel.isLoadingInstructions()); });
    column->addWidget(m_instructions);

    //% "Notes"
    m_notesGroup = new QGroupBox(qtTrId("detail.overview.notes"), content);
    m_notesGroup->setObjectName(QStringLiteral("notesGroup"));
    auto *notesLayout = new QVBoxLayout(m_notesGroup);
    m_notes = label(QStringLiteral("notes"), ViewStyle::body(), m_notesGroup);
    m_notes->setWordWrap(true);
    // Notes can be selected and copied but not edited.
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notesLayout->addWidget(m_notes);
    column->addWidget(m_notesGroup);
    // The trailing stretch keeps the sections packed at the top when they are shorter than the
    // viewport.
    column->addStretch(1);

    m_scroll = new QScrollArea(this);
    // Content width follows the viewport; with the horizontal bar off, wide texts wrap rather than
    // scroll sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the vertical bar always shown, the viewport width stays the same whether or not the
    // content overflows.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    passFocusThrough(m_scroll);
    m_scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // A change to the copy only rewrites the texts; the price guide and booklets stay as built.
    connect(&m_viewModel, &SetDetailViewModel::brickSetChanged, this, &OverviewTab::refresh);
    // A new refresh token rebuilds both data-driven pieces and then rewrites the texts and
    // visibility.
    connect(&m_viewModel, &SetDetailViewModel::refreshTokenChanged, this, [this] {
        rebuildPriceGuide();
        rebuildBooklets();
        refresh();
    });
    connect(&m_viewModel, &SetDetailViewModel::priceGuidesChanged, this, &OverviewTab::rebuildPriceGuide);
    connect(&m_viewModel, &SetDetailViewModel::foundBookletsChanged, this, &OverviewTab::rebuildBooklets);
    // Both sync signals go to one handler because the error line depends on the sync error and the
    // price error together.
    connect(&m_viewModel, &SetDetailViewModel::isSyncingChanged, this, &OverviewTab::updateSyncState);
    connect(&m_viewModel, &SetDetailViewModel::syncErrorChanged, this, &OverviewTab::updateSyncState);
    // Fills the page once now; the signals above only report later changes. All the widgets these
    // calls touch already exist at this point.
    rebuildPriceGuide();
    rebuildBooklets();
    refresh();
    updateSyncState();
}

OverviewTab::~OverviewTab() = default;

ImagePreview *OverviewTab::imagePreview() const
{
    // m_preview is a QPointer, so this returns null again once the preview widget has been
    // destroyed.
    return m_preview;
}

QGroupBox *OverviewTab::priceGuideGroup() const
{
    // refresh hides the group when there is no catalog set, and this getter then reports null
    // instead of the hidden widget.
    return m_priceGuideGroup->isHidden() ? nullptr : m_priceGuideGroup;
}

// Builds the centred set number, the bold wrapped name and a facts row. The label pointers are
// kept for refresh.
QWidget *OverviewTab::makeHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The set number uses a monospaced title2 font in the secondary text colour.
    m_number = label(QStringLiteral("setNumber"), ViewStyle::monospaced(ViewStyle::title2()), header);
    ViewStyle::setTextColor(m_number, ViewStyle::secondaryText(palette()));
    m_number->setAlignment(Qt::AlignCenter);
    QFont nameFont = ViewStyle::title();
    nameFont.setBold(true);
    m_name = label(QStringLiteral("setName"), nameFont, header);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);

    auto *facts = new QWidget(header);
    auto *row = new QHBoxLayout(facts);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_year = label(QStringLiteral("year"), ViewStyle::body(), facts);
    m_pieces = label(QStringLiteral("pieceCount"), ViewStyle::body(), facts);
    m_themeName = label(QStringLiteral("themeName"), ViewStyle::body(), facts);
    // Stretches on both sides of the three facts centre the row.
    row->addStretch(1);
    row->addWidget(iconLabel(QStringLiteral("calendar"), m_year, facts));
    row->addWidget(iconLabel(QStringLiteral("square.grid.3x3"), m_pieces, facts));
    // The whole theme box is kept, not just its label, so refresh can hide the icon and the text
    // together when the set has no theme.
    m_theme = iconLabel(QStringLiteral("folder"), m_themeName, facts);
    row->addWidget(m_theme);
    row->addStretch(1);

    layout->addWidget(m_number);
    layout->addWidget(m_name);
    layout->addWidget(facts);
    return header;
}

// The caption sits on the left and the counts on the right. refresh shows either "Not in
// collection" or the in-stock and disposed counts, never both.
QWidget *OverviewTab::makeInventoryRow()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("inventorySummary"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    //% "Inventory"
    auto *caption = new PlainLabel(qtTrId("detail.overview.inventory"), box);
    ViewStyle::setTextColor(caption, ViewStyle::secondaryText(palette()));
    row->addWidget(caption);
    row->addStretch(1);
    //% "Not in collection"
    m_inventoryNone = new PlainLabel(qtTrId("detail.overview.inventory.none"), box);
    m_inventoryNone->setObjectName(QStringLiteral("inventoryNone"));
    ViewStyle::setTextColor(m_inventoryNone, ViewStyle::quaternaryText(palette()));
    m_inStock = label(QStringLiteral("inStock"), ViewStyle::body(), box);
    m_disposed = label(QStringLiteral("disposed"), ViewStyle::body(), box);
    ViewStyle::setTextColor(m_disposed, ViewStyle::red());
    row->addWidget(m_inventoryNone);
    row->addWidget(m_inStock);
    // Fixed gap between the in-stock and disposed counts, for when both are shown.
    row->addSpacing(12);
    row->addWidget(m_disposed);
    return box;
}

// Three price columns separated by equal stretches, so retail sits at the left, market in the
// middle and paid at the right.
QWidget *OverviewTab::makePricesRow()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("pricesRow"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    m_retail = new PriceLabel(box);
    m_retail->setObjectName(QStringLiteral("retailPrice"));
    m_market = new PriceLabel(box);
    m_market->setObjectName(QStringLiteral("marketValue"));
    m_paid = new PriceLabel(box);
    m_paid->setObjectName(QStringLiteral("pricePaid"));
    //% "Retail Price"
    priceColumn(qtTrId("detail.overview.retailPrice"), m_retail, row, box);
    row->addStretch(1);
    //% "Market Value"
    m_marketColumn = priceColumn(qtTrId("detail.overview.marketValue"), m_market, row, box);
    row->addStretch(1);
    //% "Price Paid"
    priceColumn(qtTrId("detail.overview.pricePaid"), m_paid, row, box);
    return box;
}

// The header holds the title, a hidden spinner and the flat Refresh button, with the sync error
// line below. m_priceGuideLayout is kept so rebuildPriceGuide can append each new PriceGuideView
// after these.
QGroupBox *OverviewTab::makePriceGuideGroup()
{
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("priceGuideGroup"));
    m_priceGuideLayout = new QVBoxLayout(group);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    //% "Price Guide"
    auto *title = new PlainLabel(qtTrId("detail.overview.priceGuide"), group);
    title->setFont(ViewStyle::headline());
    header->addWidget(title);
    header->addStretch(1);
    m_refreshSpinner = new SpinnerView(14, group);
    // Hidden until updateSyncState sees a sync running.
    m_refreshSpinner->hide();
    header->addWidget(m_refreshSpinner);
    // Replaces the member's null hand-off with one tied to the spinner, which exists only from
    // this point.
    m_refreshKeyboard = KeyboardHandOff(m_refreshSpinner);
    //% "Refresh"
    m_refreshButton
        = new QPushButton(Symbols::icon(QStringLiteral("arrow.clockwise")), qtTrId("detail.overview.refresh"), group);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    Symbols::tag(m_refreshButton, QStringLiteral("arrow.clockwise"));
    m_refreshButton->setFlat(true);
    // A click starts the view model's sync; the isSyncing changes that follow come back through
    // updateSyncState.
    connect(m_refreshButton, &QPushButton::clicked, &m_viewModel, &SetDetailViewModel::sync);
    header->addWidget(m_refreshButton);
    m_priceGuideLayout->addLayout(header);
    m_syncError = label(QStringLiteral("syncError"), ViewStyle::caption(), group);
    m_syncError->setWordWrap(true);
    ViewStyle::setTextColor(m_syncError, ViewStyle::red());
    m_priceGuideLayout->addWidget(m_syncError);
    return group;
}

void OverviewTab::updateSyncState()
{
    const bool syncing = m_viewModel.isSyncing();
    // The spinner stands in for the button while the prices are fetched. The keyboard of a Refresh pressed
    // from the keyboard waits on the spinner and comes back to the button with it: it never passes on to the
    // next control (a second Space would act there).
    if (syncing) {
        // The two branches mirror each other. Going in, the spinner appears and the hand-off waits
        // while the button is still enabled and shown. Coming out, the button is shown and enabled
        // before resume, and the spinner hides last.
        m_refreshSpinner->setVisible(true);
        m_refreshKeyboard.wait(m_refreshButton);
        m_refreshButton->setEnabled(false);
        m_refreshButton->setVisible(false);
    } else {
        m_refreshButton->setVisible(true);
        m_refreshButton->setEnabled(true);
        m_refreshKeyboard.resume();
        m_refreshSpinner->setVisible(false);
    }
    // A failed catalog sync, else the reason the prices were not fetched.
    const std::optional<QString> error = m_viewModel.syncError() ? m_viewModel.syncError() : m_viewModel.priceError();
    m_syncError->setText(error.value_or(QString()));
    m_syncError->setVisible(error.has_value());
}

void OverviewTab::rebuildPriceGuide()
{
    // The old view is deleted every time, and deleting null is a no-op. The view reads the set
    // only in its constructor, so new data needs a new view.
    delete m_priceGuide;
    m_priceGuide = nullptr;
    // With no catalog set, no view is added; refresh hides the whole group in that case.
    if (const CatalogSet *set = m_viewModel.catalogSet()) {
        m_priceGuide = new PriceGuideView(*set, m_priceGuideGroup);
        m_priceGuideLayout->addWidget(m_priceGuide);
    }
}

void OverviewTab::rebuildBooklets()
{
    const CatalogSet *set = m_viewModel.catalogSet();
    QList<InstructionsSection::Booklet> booklets;
    if (set) {
        // Stored booklet rows come first; a row with no description gets the translated
        // "Instructions PDF" title.
        for (const CachedInstructionURL *row : set->availableInstructions())
            booklets.append({ row->descriptionText().value_or(
                                  //% "Instructions PDF"
                                  qtTrId("detail.overview.pdfFallback")),
                row->pdfURL(), row->coverImageURL() });
        // Found but not stored (the store was locked): shown until the set's rows are there.
        if (set->cachedInstructions().isEmpty())
            for (const LegoInstructionsService::Instruction &found : m_viewModel.foundBooklets())
                booklets.append({ found.title(), found.pdfURL.toString(QUrl::FullyEncoded), found.coverImageURL });
        // The page link is set only when there is a set.
        m_instructions->setPageURL(m_viewModel.instructionsService().instructionsPageURL(set->setNumber()));
    }
    // The list is always replaced, and becomes empty when there is no set. The loading flag is
    // applied again afterwards.
    m_instructions->setBooklets(booklets);
    m_instructions->setLoading(m_viewModel.isLoadingInstructions());
}

void OverviewTab::refresh()
{
    // The copy may be null, and so may its catalog set. Every field below has its own fallback, so
    // refresh also works on an empty view model.
    const BrickSet *copy = m_viewModel.brickSet();
    const CatalogSet *set = copy ? copy->catalogSet() : nullptr;
    // The display name comes from the formatter even for a null copy, and is used for both the
    // title and the picture's accessible name.
    const QString name = Formatters::copyDisplayName(copy);
    m_hero->setURL(set ? set->imageURL() : std::nullopt);
    //: VoiceOver description for set hero image
    //% "Picture of %1"
    m_hero->setAccessibleName(qtTrId("accessibility.setImage.%@").arg(name));
    m_number->setText(set ? ViewTexts::displayNumber(set->setNumber()) : QString());
    m_name->setText(name);
    // An em dash stands in for the year when there is no set, and the piece text is built from 0.
    m_year->setText(set ? ViewTexts::year(set->year()) : QStringLiteral("\u2014"));
    m_pieces->setText(ViewTexts::overviewPieceCount(set ? set->pieceCount() : 0));
    const std::optional<QString> theme = set ? set->themeName() : std::nullopt;
    m_themeName->setText(theme.value_or(QString()));
    m_theme->setVisible(theme.has_value());

    // Counts every owned copy of the set, not only this one, and skips trashed copies. For
    // example, three copies with one trashed and one disposed give 1 in stock and 1 disposed.
    qint64 inStock = 0;
    qint64 disposed = 0;
    if (set) {
        for (const BrickSet *owned : set->ownedCopies()) {
            if (owned->isTrashed())
                continue;
            (owned->isDisposed() ? disposed : inStock) += 1;
        }
    }
    // "Not in collection" shows only when both counts are 0; each count label shows only from 1
    // upwards.
    m_inventoryNone->setVisible(inStock + disposed == 0);
    //% "%1 in stock"
    m_inStock->setText(qtTrId("detail.overview.inventory.inStock.%lld").arg(inStock));
    m_inStock->setVisible(inStock >= 1);
    //% "%1 disposed"
    m_disposed->setText(qtTrId("detail.overview.inventory.disposed.%lld").arg(disposed));
    m_disposed->setVisible(disposed >= 1);

    m_retail->setPrice(set ? set->retailPrice() : std::nullopt, set ? set->retailPriceCurrency() : std::nullopt);
    // The market value is the average of the used-condition guide, with that guide's currency;
    // without a used guide it is empty.
    const CachedPriceGuide *used = set ? set->usedPriceGuide() : nullptr;
    const std::optional<KestrovaCore::Decimal> market = used ? used->avgPrice() : std::nullopt;
    m_market->setPrice(market, used ? used->currency() : std::nullopt);
    // Green marks a value; "N/A" is no good news and takes the plain text colour.
    ViewStyle::setTextColor(m_market, market ? ViewStyle::green() : palette().color(QPalette::WindowText));
    // The old badge is deleted on every refresh, so repeated refreshes never stack badges. A new
    // one is built only when a new-condition guide has growth rates, from its first rate.
    delete m_badge;
    m_badge = nullptr;
    if (const CachedPriceGuide *fresh = set ? set->newPriceGuide() : nullptr) {
        if (const auto rates = fresh->decodedGrowthRates(); !rates.empty()) {
            // The badge belongs to the prices row box and is placed in the market column under the
            // market price.
            m_badge = growthBadge(rates.front().percent, m_market->parentWidget());
            m_marketColumn->addWidget(m_badge);
        }
    }
    m_paid->setPrice(copy ? copy->pricePaid() : std::nullopt, copy ? copy->priceCurrency() : std::nullopt);

    // Without a catalog set, the price guide group and the instructions section are both hidden.
    m_priceGuideGroup->setVisible(set != nullptr);
    m_instructions->setVisible(set != nullptr);
    const std::optional<QString> notes = copy ? copy->notes() : std::nullopt;
    m_notes->setText(notes.value_or(QString()));
    // The notes group is hidden when the notes are missing or empty; an empty string still clears
    // the label.
    m_notesGroup->setVisible(notes && !notes->isEmpty());
}

void OverviewTab::showImagePreview()
{
    const CatalogSet *set = m_viewModel.catalogSet();
    // Does nothing without a set, without a picture URL, or while a preview is open. Because
    // m_preview is a QPointer, a destroyed preview allows a new one.
    if (!set || !set->imageURL() || m_preview)
        return;
    m_preview = new ImagePreview(m_images, *set->imageURL(), this);
    // The preview is placed beside the hero image it enlarges.
    m_preview->showBeside(m_hero);
}

} // namespace Kestrova
