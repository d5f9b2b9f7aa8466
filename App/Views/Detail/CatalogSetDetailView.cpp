#include "CatalogSetDetailView.h"

#include "HeroImageView.h"
#include "ImagePreview.h"
#include "InstructionsSection.h"
#include "Views/Common/FixedLinesLabel.h"
#include "Views/Common/FocusIntoView.h"
#include "Views/Common/KeyboardHandOff.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/SpinnerView.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Common/ViewTexts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace Kestrova {

namespace {

// A label with an icon, as in the facts row: the symbol to the left of the plain text.
QWidget *iconLabel(const QString &symbol, const QString &text, const QFont &font, const QColor &color, QWidget *parent,
    int iconSize = 16)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *icon = new SymbolView(symbol, iconSize, box);
    icon->setColor(color);
    auto *label = new PlainLabel(text, box);
    label->setFont(font);
    ViewStyle::setTextColor(label, color);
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

} // namespace

CatalogSetDetailView::CatalogSetDetailView(
    std::unique_ptr<CatalogSetDetailViewModel> viewModel, ImageCacheService &images, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    Q_ASSERT(m_viewModel);
    const CatalogSetResult &set = m_viewModel->catalogSet();
    setObjectName(QStringLiteral("catalogSetDetail"));
    setWindowTitle(set.name);

    m_hero = new HeroImageView(images, this);
    m_hero->setURL(set.imgURL);
    //: VoiceOver description for catalog set hero image
    //% "Picture of %1"
    m_hero->setAccessibleName(qtTrId("accessibility.setImage.%@").arg(set.name));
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
    m_instructions = new InstructionsSection(m_hero->imageCache(),
        {
            //% "Building Instructions"
            qtTrId("instructions.title"),
            //% "View on LEGO.com"
            qtTrId("instructions.viewOnLego"),
            //% "Looking for booklets…"
            qtTrId("instructions.loading"),
        },
        content);
    m_instructions->setPageURL(m_viewModel->instructionsPageURL());
    connect(m_instructions, &InstructionsSection::appeared, m_viewModel.get(),
        [this] { m_viewModel->loadInstructionsIfNeeded(); });
    connect(m_viewModel.get(), &CatalogSetDetailViewModel::instructionsChanged, this,
        &CatalogSetDetailView::updateInstructions);
    column->addWidget(m_instructions);
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    passFocusThrough(scroll);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(
        m_viewModel.get(), &CatalogSetDetailViewModel::ownershipChanged, this, &CatalogSetDetailView::updateActions);
    connect(m_viewModel.get(), &CatalogSetDetailViewModel::wishlistChanged, this, &CatalogSetDetailView::updateActions);
    connect(m_viewModel.get(), &CatalogSetDetailViewModel::isAddingChanged, this, &CatalogSetDetailView::updateActions);
    connect(m_viewModel.get(), &CatalogSetDetailViewModel::errorChanged, this, &CatalogSetDetailView::updateError);
    connect(
        m_viewModel.get(), &CatalogSetDetailViewModel::dismissRequested, this, &CatalogSetDetailView::dismissRequested);
    updateActions();
    updateError();
}

CatalogSetDetailView::~CatalogSetDetailView() = default;

QWidget *CatalogSetDetailView::makeFacts()
{
    const CatalogSetResult &set = m_viewModel->catalogSet();
    auto *facts = new QWidget(this);
    auto *layout = new QVBoxLayout(facts);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *number = new PlainLabel(ViewTexts::displayNumber(set.setNum), facts);
    number->setObjectName(QStringLiteral("setNumber"));
    number->setFont(ViewStyle::monospaced(ViewStyle::title2()));
    ViewStyle::dimText(number);
    number->setAlignment(Qt::AlignCenter);

    auto *name = new PlainLabel(set.name, facts);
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
        iconLabel(QStringLiteral("calendar"), ViewTexts::year(set.year), ViewStyle::body(), secondary, row));
    const QString pieces = ViewTexts::catalogDetailPieceCount(set.numParts);
    rowLayout->addWidget(iconLabel(QStringLiteral("square.grid.3x3"), pieces, ViewStyle::body(), secondary, row));
    if (const std::optional<QString> path = m_viewModel->themePath()) {
        auto *theme = iconLabel(QStringLiteral("folder"), *path, ViewStyle::body(), secondary, row);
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
    auto *inCollection = iconLabel(QStringLiteral("checkmark.circle.fill"), qtTrId("catalog.detail.inCollection"), bold,
        ViewStyle::green(), m_ownedBox, 18);
    inCollection->setObjectName(QStringLiteral("inCollection"));
    inCollection->setContentsMargins(0, 8, 0, 8);
    //% "View in Collection"
    m_viewButton
        = actionButton(qtTrId("catalog.detail.viewInCollection"), QStringLiteral("arrow.right.circle"), m_ownedBox);
    connect(m_viewButton, &QPushButton::clicked, this, &CatalogSetDetailView::viewInCollection);
    ownedLayout->addWidget(inCollection, 0, Qt::AlignHCenter);
    ownedLayout->addWidget(m_viewButton);

    m_notOwnedBox = new QWidget(actions);
    auto *notOwnedLayout = new QVBoxLayout(m_notOwnedBox);
    notOwnedLayout->setContentsMargins(0, 0, 0, 0);
    notOwnedLayout->setSpacing(10);
    //% "Add to Collection"
    m_addButton
        = actionButton(qtTrId("catalog.detail.addToCollection"), QStringLiteral("plus.circle.fill"), m_notOwnedBox);
    ViewStyle::makeProminent(m_addButton);
    m_addButton->setIcon(
        Symbols::icon(QStringLiteral("plus.circle.fill"), m_addButton->palette().color(QPalette::ButtonText)));
    connect(m_addButton, &QPushButton::clicked, this, &CatalogSetDetailView::startAdding);
    notOwnedLayout->addWidget(m_addButton);
    // Under the add button, or under "View in Collection" for an owned set on the wishlist.
    m_wishlistButton = actionButton(QString(), QStringLiteral("heart"), actions);
    connect(m_wishlistButton, &QPushButton::clicked, this, &CatalogSetDetailView::toggleWishlist);

    layout->addWidget(m_ownedBox);
    layout->addWidget(m_notOwnedBox);
    layout->addWidget(m_wishlistButton);
    layout->addWidget(makeStatusLine(actions));
    return actions;
}

QWidget *CatalogSetDetailView::makeStatusLine(QWidget *parent)
{
    // "Adding set…" and the failure of an action share a line whose room is kept, shown or not: the booklets
    // below never move as they come and go.
    auto *line = new QWidget(parent);
    auto *column = new QVBoxLayout(line);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_addingBox = new QWidget(line);
    m_addingBox->setObjectName(QStringLiteral("addingSet"));
    auto *addingLayout = new QHBoxLayout(m_addingBox);
    addingLayout->setContentsMargins(0, 0, 0, 0);
    addingLayout->addStretch(1);
    addingLayout->addWidget(new SpinnerView(18, m_addingBox));
    //% "Adding set…"
    addingLayout->addWidget(new PlainLabel(qtTrId("catalog.detail.addingSet"), m_addingBox));
    addingLayout->addStretch(1);
    m_addingBox->hide();
    m_addKeyboard = KeyboardHandOff(m_addingBox);
    column->addWidget(m_addingBox);

    auto *error = new FixedLinesLabel(errorLines, line);
    error->setObjectName(QStringLiteral("actionError"));
    error->setAlignment(Qt::AlignCenter);
    // The line decides its height; the error takes what the progress indicator leaves.
    error->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    ViewStyle::setTextColor(error, ViewStyle::red());
    error->hide();
    column->addWidget(error);
    m_errorLabel = error;

    line->setFixedHeight(std::max(m_addingBox->sizeHint().height(), error->sizeHint().height()));
    return line;
}

void CatalogSetDetailView::updateActions()
{
    const bool owned = isOwned();
    const bool adding = m_viewModel->isAdding();
    const bool offersWishlist = m_viewModel->offersWishlistToggle();
    // The button in front: View in Collection for an owned set (it takes the add button's place), else Add.
    QPushButton *front = owned ? m_viewButton : m_addButton;
    QWidget *shownBox = owned ? m_ownedBox : m_notOwnedBox;
    QWidget *hiddenBox = owned ? m_notOwnedBox : m_ownedBox;
    // What comes is shown before what goes goes, so that the keyboard on a control that goes moves on to it
    // (Qt would hand it to the next control): while an add runs it waits on "Adding set…", and when the add
    // ends it goes to the button in front; otherwise it goes there at once. That is also so when the set's
    // ownership or wish changes elsewhere.
    shownBox->setVisible(true);
    if (adding)
        m_addingBox->setVisible(true);
    for (QWidget *going : std::initializer_list<QWidget *> {
             hiddenBox, adding ? m_addButton : nullptr, offersWishlist ? nullptr : m_wishlistButton }) {
        if (going && adding)
            m_addKeyboard.wait(going);
        else if (going)
            KeyboardHandOff::handOver(going, front);
    }
    m_addButton->setEnabled(!adding);
    if (!adding)
        m_addKeyboard.resume(front);
    hiddenBox->setVisible(false);
    m_addingBox->setVisible(adding);
    m_wishlistButton->setVisible(offersWishlist);
    const bool wished = isWished();
    // A change that waits for the store is the opposite of the stored state; the button shows it and takes
    // no second one until it is stored.
    const bool waiting = m_viewModel->isWishlistChangeWaiting();
    const QString symbol = wished ? QStringLiteral("heart.fill") : QStringLiteral("heart");
    QString text;
    if (waiting)
        text = wished ?
                      //: The wishlist button while the set's removal from the wishlist waits to be stored.
                      //% "Removing from Wishlist…"
            qtTrId("catalog.detail.removingFromWishlist")
                      :
                      //: The wishlist button while the set's addition to the wishlist waits to be stored.
                      //% "Adding to Wishlist…"
            qtTrId("catalog.detail.addingToWishlist");
    else
        text = wished ?
                      //% "Remove from Wishlist"
            qtTrId("catalog.detail.removeFromWishlist")
                      :
                      //% "Add to Wishlist"
            qtTrId("catalog.detail.addToWishlist");
    m_wishlistButton->setText(text);
    // It keeps the keyboard while it waits (a disabled button would hand it on): its press is refused then.
    m_wishlistButton->setIcon(Symbols::icon(symbol));
    Symbols::tag(m_wishlistButton, symbol);
}

void CatalogSetDetailView::updateError()
{
    m_errorLabel->setText(m_viewModel->error());
    m_errorLabel->setVisible(!m_viewModel->error().isEmpty());
}

void CatalogSetDetailView::updateInstructions()
{
    QList<InstructionsSection::Booklet> booklets;
    for (const CatalogSetDetailViewModel::Instruction &instruction : m_viewModel->instructions())
        booklets.append(
            { instruction.title(), instruction.pdfURL.toString(QUrl::FullyEncoded), instruction.coverImageURL });
    m_instructions->setBooklets(booklets);
    m_instructions->setLoading(m_viewModel->isLoadingInstructions());
}

void CatalogSetDetailView::viewInCollection()
{
    if (const auto copy = copyToShow())
        emit viewInCollectionRequested(*copy);
}

void CatalogSetDetailView::startAdding()
{
    m_viewModel->startAdding();
}

void CatalogSetDetailView::toggleWishlist()
{
    // A failure shows through the view model's error property.
    m_viewModel->toggleWishlist();
}

ImagePreview *CatalogSetDetailView::imagePreview() const
{
    return m_preview;
}

void CatalogSetDetailView::showImagePreview()
{
    if (!m_viewModel->catalogSet().imgURL || m_preview)
        return;
    // Guarded, not cleared from the preview's destruction: a preview open as the view goes is destroyed
    // by QWidget's destructor, after this view's own members are gone.
    m_preview = new ImagePreview(m_hero->imageCache(), *m_viewModel->catalogSet().imgURL, this);
    m_preview->showBeside(m_hero);
}

} // namespace Kestrova
