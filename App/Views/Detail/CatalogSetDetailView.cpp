#include "CatalogSetDetailView.h"

#include "HeroImageView.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/SpinnerView.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/ViewTexts.h"

#include <Models/BrickSet.h>
#include <Models/CatalogSet.h>
#include <Models/WishlistItem.h>
#include <Services/Collection/CatalogSyncService.h>
#include <Store/Context.h>
#include <Store/FetchedResultsModel.h>
#include <Store/KeyPath.h>
#include <ViewModels/ObjectSelection.h>

#include <KestrovaCore/ConditionVocabulary.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

constexpr int kPreviewMaximum = 600;
constexpr int kPreviewLoading = 400;

// A label with an icon, as in the facts row: the symbol to the left of the plain text.
QWidget *iconLabel(const QString &symbol, const QString &text, const QFont &font, const QColor &color,
                   QWidget *parent, int iconSize = 16)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *icon = new SymbolView(symbol, iconSize, box);
    icon->setColor(color);
    auto *label = new PlainLabel(text, box);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return box;
}

QPushButton *actionButton(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = new QPushButton(Symbols::icon(symbol), text, parent);
    Symbols::tag(button, symbol);
    button->setIconSize(QSize(18, 18));
    button->setMinimumHeight(36);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// The enlarged picture, beside the hero; closes when it loses focus or on Esc.
class ImagePreview : public QFrame
{
public:
    ImagePreview(const QImage &image, QWidget *parent)
        : QFrame(parent, Qt::Popup)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        if (image.isNull()) {
            auto *box = new QWidget(this);
            box->setFixedSize(kPreviewLoading, kPreviewLoading);
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->addWidget(new SpinnerView(28, box), 0, Qt::AlignCenter);
            layout->addWidget(box);
            return;
        }
        auto *picture = new QLabel(this);
        const QSize size = image.size().boundedTo(QSize(kPreviewMaximum, kPreviewMaximum));
        picture->setPixmap(QPixmap::fromImage(
            image.scaled(size * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        picture->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture);
    }
};

} // namespace

CatalogSetDetailView::CatalogSetDetailView(const CatalogSetResult &catalogSet, Context &viewContext,
                                           CatalogSyncService &sync, QWidget *parent)
    : QWidget(parent)
    , m_catalogSet(catalogSet)
    , m_context(viewContext)
    , m_sync(sync)
    , m_addedSet(std::make_unique<ObjectSelection>(viewContext))
{
    setObjectName(QStringLiteral("catalogSetDetail"));
    setWindowTitle(m_catalogSet.name);

    FetchRequest owned = BrickSet::fetchRequest();
    owned.setPredicate(key(QStringLiteral("isTrashed")) == false
                       && key(QStringLiteral("catalogSet.setNumber")) == m_catalogSet.setNum);
    m_ownedCopies = std::make_unique<FetchedResultsModel>(viewContext, owned);
    FetchRequest wished = WishlistItem::fetchRequest();
    wished.setPredicate(key(QStringLiteral("setNumber")) == m_catalogSet.setNum);
    m_wishlistEntries = std::make_unique<FetchedResultsModel>(viewContext, wished);

    m_hero = new HeroImageView(this);
    m_hero->setURL(m_catalogSet.imgURL);
    //: VoiceOver description for catalog set hero image
    //% "Picture of %1"
    m_hero->setAccessibleName(qtTrId("accessibility.setImage.%@").arg(m_catalogSet.name));
    connect(m_hero, &HeroImageView::clicked, this, &CatalogSetDetailView::showImagePreview);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    column->addWidget(m_hero);
    column->addWidget(makeFacts());
    column->addWidget(divider);
    column->addWidget(makeActions());
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(m_ownedCopies.get(), &FetchedResultsModel::resultsChanged, this, &CatalogSetDetailView::updateActions);
    connect(m_wishlistEntries.get(), &FetchedResultsModel::resultsChanged, this,
            &CatalogSetDetailView::updateActions);
    connect(m_addedSet.get(), &ObjectSelection::changed, this, &CatalogSetDetailView::updateActions);
    updateActions();
}

CatalogSetDetailView::~CatalogSetDetailView() = default;

QWidget *CatalogSetDetailView::makeFacts()
{
    auto *facts = new QWidget(this);
    auto *layout = new QVBoxLayout(facts);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *number = new PlainLabel(ViewTexts::displayNumber(m_catalogSet.setNum), facts);
    number->setObjectName(QStringLiteral("setNumber"));
    number->setFont(ViewStyle::monospaced(ViewStyle::title2()));
    QPalette dimmed = number->palette();
    dimmed.setColor(QPalette::WindowText, ViewStyle::secondaryText(dimmed));
    number->setPalette(dimmed);
    number->setAlignment(Qt::AlignCenter);

    auto *name = new PlainLabel(m_catalogSet.name, facts);
    name->setObjectName(QStringLiteral("setName"));
    name->setFont(ViewStyle::title());
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);

    auto *row = new QWidget(facts);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);
    rowLayout->addStretch(1);
    const QColor secondary = ViewStyle::secondaryText(palette());
    rowLayout->addWidget(
        iconLabel(QStringLiteral("calendar"), ViewTexts::year(m_catalogSet.year), ViewStyle::body(), secondary, row));
    //% "%1 pieces"
    const QString pieces = qtTrId("catalog.detail.pieces %@").arg(ViewTexts::groupedNumber(m_catalogSet.numParts));
    rowLayout->addWidget(iconLabel(QStringLiteral("square.grid.3x3"), pieces, ViewStyle::body(), secondary, row));
    if (const auto catalog = RebrickableCatalog::shared()) {
        auto *theme = iconLabel(QStringLiteral("folder"), catalog->resolveThemePath(m_catalogSet.themeID),
                                ViewStyle::body(), secondary, row);
        theme->setObjectName(QStringLiteral("themePath"));
        // A long path wraps instead of widening the column.
        for (QLabel *label : theme->findChildren<QLabel *>())
            label->setWordWrap(true);
        rowLayout->addWidget(theme);
    }
    rowLayout->addStretch(1);

    layout->addWidget(number);
    layout->addWidget(name);
    layout->addWidget(row);
    return facts;
}

QWidget *CatalogSetDetailView::makeActions()
{
    auto *actions = new QWidget(this);
    auto *layout = new QVBoxLayout(actions);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_ownedBox = new QWidget(actions);
    auto *ownedLayout = new QVBoxLayout(m_ownedBox);
    ownedLayout->setContentsMargins(0, 0, 0, 0);
    ownedLayout->setSpacing(10);
    QFont bold = ViewStyle::body();
    bold.setBold(true);
    //% "In Your Collection"
    auto *inCollection = iconLabel(QStringLiteral("checkmark.circle.fill"), qtTrId("catalog.detail.inCollection"),
                                   bold, ViewStyle::green(), m_ownedBox, 18);
    inCollection->setObjectName(QStringLiteral("inCollection"));
    inCollection->setContentsMargins(0, 8, 0, 8);
    //% "View in Collection"
    m_viewButton = actionButton(qtTrId("catalog.detail.viewInCollection"), QStringLiteral("arrow.right.circle"),
                                m_ownedBox);
    connect(m_viewButton, &QPushButton::clicked, this, &CatalogSetDetailView::viewInCollection);
    ownedLayout->addWidget(inCollection, 0, Qt::AlignHCenter);
    ownedLayout->addWidget(m_viewButton);

    m_notOwnedBox = new QWidget(actions);
    auto *notOwnedLayout = new QVBoxLayout(m_notOwnedBox);
    notOwnedLayout->setContentsMargins(0, 0, 0, 0);
    notOwnedLayout->setSpacing(10);
    //% "Add to Collection"
    m_addButton = actionButton(qtTrId("catalog.detail.addToCollection"), QStringLiteral("plus.circle.fill"),
                               m_notOwnedBox);
    ViewStyle::makeProminent(m_addButton);
    m_addButton->setIcon(
        Symbols::icon(QStringLiteral("plus.circle.fill"), m_addButton->palette().color(QPalette::ButtonText)));
    connect(m_addButton, &QPushButton::clicked, this, &CatalogSetDetailView::startAdding);
    m_wishlistButton = actionButton(QString(), QStringLiteral("heart"), m_notOwnedBox);
    connect(m_wishlistButton, &QPushButton::clicked, this, &CatalogSetDetailView::toggleWishlist);
    notOwnedLayout->addWidget(m_addButton);
    notOwnedLayout->addWidget(m_wishlistButton);

    m_addingBox = new QWidget(actions);
    auto *addingLayout = new QHBoxLayout(m_addingBox);
    addingLayout->setContentsMargins(0, 0, 0, 0);
    addingLayout->addStretch(1);
    addingLayout->addWidget(new SpinnerView(18, m_addingBox));
    //% "Adding set…"
    addingLayout->addWidget(new PlainLabel(qtTrId("catalog.detail.addingSet"), m_addingBox));
    addingLayout->addStretch(1);
    m_addingBox->hide();

    layout->addWidget(m_ownedBox);
    layout->addWidget(m_notOwnedBox);
    layout->addWidget(m_addingBox);
    return actions;
}

bool CatalogSetDetailView::isOwned() const
{
    return !m_addedSet->isEmpty() || m_ownedCopies->rowCount() > 0;
}

bool CatalogSetDetailView::isWished() const
{
    return m_wishlistEntries->rowCount() > 0;
}

std::optional<ObjectID> CatalogSetDetailView::copyToShow() const
{
    if (m_addedSet->objectID())
        return m_addedSet->objectID();
    if (m_ownedCopies->rowCount() > 0)
        return m_ownedCopies->objectAt(0)->objectID();
    return std::nullopt;
}

void CatalogSetDetailView::updateActions()
{
    const bool owned = isOwned();
    m_ownedBox->setVisible(owned);
    m_notOwnedBox->setVisible(!owned);
    m_addButton->setEnabled(!m_isAdding);
    const bool wished = isWished();
    const QString symbol = wished ? QStringLiteral("heart.fill") : QStringLiteral("heart");
    m_wishlistButton->setText(wished ?
                                     //% "Remove from Wishlist"
                                     qtTrId("catalog.detail.removeFromWishlist")
                                     :
                                     //% "Add to Wishlist"
                                     qtTrId("catalog.detail.addToWishlist"));
    m_wishlistButton->setIcon(Symbols::icon(symbol));
    Symbols::tag(m_wishlistButton, symbol);
}

void CatalogSetDetailView::setAdding(bool adding)
{
    if (adding == m_isAdding)
        return;
    m_isAdding = adding;
    m_addingBox->setVisible(adding);
    updateActions();
    emit addingChanged(adding);
}

void CatalogSetDetailView::viewInCollection()
{
    if (const auto copy = copyToShow())
        emit viewInCollectionRequested(*copy);
}

void CatalogSetDetailView::startAdding()
{
    if (m_isAdding)
        return;
    setAdding(true);
    m_sync.syncSet(m_catalogSet.setNum, this, [this](const CatalogSyncService::SetResult &result) {
        addToCollection(result ? std::optional<ObjectID>(*result) : std::nullopt);
    });
}

void CatalogSetDetailView::addToCollection(const std::optional<ObjectID> &catalogSetID)
{
    CatalogSet *catalogSet = catalogSetID ? m_context.existingObject<CatalogSet>(*catalogSetID) : nullptr;
    if (!catalogSet) {
        setAdding(false);
        return;
    }
    auto *copy = m_context.insert<BrickSet>();
    copy->setId(QUuid::createUuid());
    copy->setDateAdded(QDateTime::currentDateTimeUtc());
    copy->setCatalogSet(catalogSet);
    copy->setAcquisitionTypeValue(KestrovaCore::AcquisitionType::unknown);
    // A failed save is not reported: the copy stays in the context and goes with its next save.
    (void)m_context.save();
    setAdding(false);
    m_addedSet->setObject(copy);
}

void CatalogSetDetailView::toggleWishlist()
{
    if (m_wishlistEntries->rowCount() > 0) {
        m_context.deleteObject(m_wishlistEntries->objectAt(0));
        (void)m_context.save();
        emit dismissRequested();
        return;
    }
    auto *item = m_context.insert<WishlistItem>();
    item->setSetNumber(m_catalogSet.setNum);
    item->setSetName(m_catalogSet.name);
    item->setYear(qint16(m_catalogSet.year));
    item->setPieceCount(qint32(m_catalogSet.numParts));
    item->setImageURL(m_catalogSet.imgURL);
    item->setDateAdded(QDateTime::currentDateTimeUtc());
    if (const auto catalog = RebrickableCatalog::shared())
        if (const auto theme = catalog->lookupTheme(m_catalogSet.themeID))
            item->setThemeName(theme->name);
    (void)m_context.save();
}

void CatalogSetDetailView::showImagePreview()
{
    if (!m_catalogSet.imgURL || m_preview)
        return;
    auto *preview = new ImagePreview(m_hero->image(), this);
    m_preview = preview;
    connect(preview, &QObject::destroyed, this, [this] { m_preview = nullptr; });
    preview->adjustSize();
    QPoint position = m_hero->mapToGlobal(QPoint(m_hero->width(), 0));
    if (const QScreen *screen = m_hero->screen()) {
        const QRect available = screen->availableGeometry();
        if (position.x() + preview->width() > available.right())
            position.setX(qMax(available.left(), available.right() - preview->width()));
        position.setY(qBound(available.top(), position.y(), qMax(available.top(), available.bottom() - preview->height())));
    }
    preview->move(position);
    preview->show();
}

} // namespace Kestrova
