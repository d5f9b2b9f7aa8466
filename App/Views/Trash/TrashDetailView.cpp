/*
 * Builds a centred column for one trashed copy: picture, name, set number, trashed date, a facts
 * row, then the two action buttons, a waiting line and an error line. The buttons call the view
 * model's actions directly. The view model's changed and errorChanged signals both redraw
 * everything through updateContent, while trashedDateTextChanged redraws only the date line.
 * updateContent rebuilds the badge and price widgets on every call and decides where keyboard
 * focus waits while the actions are off. The constructor calls updateContent once, so the first
 * state shows before any signal arrives.
 */
#include "TrashDetailView.h"

#include "Views/Common/ConditionBadge.h"
#include "Views/Common/FixedLinesLabel.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/PriceLabel.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/ViewStyle.h"
#include "Views/Detail/HeroImageView.h"

#include <ViewModels/TrashDetailViewModel.h>

#include <KestrovaCore/ConditionVocabulary.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

// Pixel sizes used by the layout below.
constexpr int kStackSpacing = 20;
constexpr int kImageHeight = 200;
constexpr int kFactsSpacing = 16;
constexpr int kDividerWidth = 200;
constexpr int kRestoreWidth = 200;

} // namespace

TrashDetailView::TrashDetailView(
    std::unique_ptr<TrashDetailViewModel> viewModel, ImageCacheService &images, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_image(new HeroImageView(images, this))
    , m_name(new PlainLabel(this))
    , m_setNumber(new PlainLabel(this))
    , m_trashedDate(new PlainLabel(this))
    , m_facts(new QWidget(this))
    , m_restore(new QPushButton(this))
    , m_delete(new QPushButton(this))
    , m_waiting(new FixedLinesLabel(1, this))
    , m_error(new PlainLabel(this))
    , m_keyboard(this)
{
    setObjectName(QStringLiteral("trashDetail"));
    //% "Trashed Set"
    setWindowTitle(qtTrId("trash.detail.title"));

    // The height is fixed; updateContent hides the picture entirely when the copy has no image
    // URL.
    m_image->setFixedHeight(kImageHeight);
    QFont name = ViewStyle::title2();
    name.setBold(true);
    m_name->setFont(name);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    m_setNumber->setFont(ViewStyle::monospaced(ViewStyle::body()));
    m_setNumber->setAlignment(Qt::AlignCenter);
    ViewStyle::setTextColor(m_setNumber, ViewStyle::secondaryText(palette()));
    m_trashedDate->setFont(ViewStyle::caption());
    m_trashedDate->setAlignment(Qt::AlignCenter);
    ViewStyle::setTextColor(m_trashedDate, ViewStyle::tertiaryText(palette()));

    auto *facts = new QHBoxLayout(m_facts);
    facts->setContentsMargins(0, 0, 0, 0);
    facts->setSpacing(kFactsSpacing);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedWidth(kDividerWidth);

    m_restore->setObjectName(QStringLiteral("restoreButton"));
    //% "Restore"
    m_restore->setText(qtTrId("trash.detail.restore"));
    m_restore->setIcon(Symbols::icon(QStringLiteral("arrow.uturn.backward")));
    Symbols::tag(m_restore, QStringLiteral("arrow.uturn.backward"));
    ViewStyle::makeProminent(m_restore);
    ViewStyle::makeLarge(m_restore);
    m_restore->setFixedWidth(kRestoreWidth);
    // Adds 12 pixels to whatever minimum height the prominent, large styling has left the button
    // with.
    m_restore->setMinimumHeight(m_restore->minimumHeight() + 12);

    m_delete->setObjectName(QStringLiteral("deletePermanentlyButton"));
    //% "Delete Permanently"
    m_delete->setText(qtTrId("trash.detail.deletePermanently"));
    m_delete->setFont(ViewStyle::caption());
    m_delete->setFlat(true);
    ViewStyle::setButtonTextColor(m_delete, ViewStyle::red());

    m_waiting->setObjectName(QStringLiteral("trashDetailWaiting"));
    m_waiting->setFont(ViewStyle::caption());
    m_waiting->setAlignment(Qt::AlignCenter);
    ViewStyle::setTextColor(m_waiting, ViewStyle::secondaryText(palette()));

    m_error->setObjectName(QStringLiteral("trashDetailError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    ViewStyle::setTextColor(m_error, ViewStyle::red());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin);
    layout->setSpacing(kStackSpacing);
    // Equal stretches above and below keep the whole stack vertically centred as the view grows.
    layout->addStretch(1);
    layout->addWidget(m_image);
    layout->addWidget(m_name);
    layout->addWidget(m_setNumber);
    layout->addWidget(m_trashedDate);
    // Centring keeps these widgets at their own width instead of letting them fill the column.
    layout->addWidget(m_facts, 0, Qt::AlignHCenter);
    layout->addWidget(divider, 0, Qt::AlignHCenter);
    layout->addWidget(m_restore, 0, Qt::AlignHCenter);
    layout->addWidget(m_delete, 0, Qt::AlignHCenter);
    layout->addWidget(m_waiting);
    layout->addWidget(m_error);
    layout->addStretch(1);

    // A failure shows through the view model's error property.
    connect(m_restore, &QPushButton::clicked, m_viewModel.get(), &TrashDetailViewModel::restoreFromTrash);
    connect(m_delete, &QPushButton::clicked, m_viewModel.get(), &TrashDetailViewModel::deletePermanently);
    // Any change of the copy redraws the whole detail, not just the field that changed.
    connect(m_viewModel.get(), &TrashDetailViewModel::changed, this, &TrashDetailView::updateContent);
    connect(m_viewModel.get(), &TrashDetailViewModel::errorChanged, this, &TrashDetailView::updateContent);
    connect(
        m_viewModel.get(), &TrashDetailViewModel::trashedDateTextChanged, this, &TrashDetailView::updateTrashedDate);
    // Fills the widgets once from the view model's current state.
    updateContent();
}

// Defined here, where TrashDetailViewModel is a complete type, because destroying the unique_ptr
// needs that type's full declaration.
TrashDetailView::~TrashDetailView() = default;

void TrashDetailView::updateTrashedDate()
{
    const std::optional<QString> trashed = m_viewModel->trashedDateText();
    // With no date, the label gets empty text and is hidden, so it takes no room in the stack.
    m_trashedDate->setText(trashed.value_or(QString()));
    m_trashedDate->setVisible(trashed.has_value());
}

void TrashDetailView::updateContent()
{
    const TrashDetailViewModel &vm = *m_viewModel;
    const std::optional<QString> url = vm.imageURL();
    m_image->setVisible(url.has_value());
    // The URL is handed over only when it differs, so a redraw for an unrelated change does not
    // pass the same image again.
    if (url != m_image->url())
        m_image->setURL(url);
    m_name->setText(vm.displayName());
    m_setNumber->setText(vm.setNumberText());
    // The line is hidden when the set number text is empty.
    m_setNumber->setVisible(!vm.setNumberText().isEmpty());
    updateTrashedDate();

    // The facts row: a badge for "new" or "used", then the price paid when there is one.
    delete m_badge;
    // The badge and the price are rebuilt from scratch on every redraw, so the row always matches
    // the current condition and price. Deleting a widget also takes it out of the facts layout.
    m_badge = nullptr;
    delete m_price;
    m_price = nullptr;
    if (const auto raw = vm.condition())
        if (const auto condition = KestrovaCore::fromRawValue<KestrovaCore::OverallCondition>(raw->toStdString())) {
            m_badge = new ConditionBadge(*condition, m_facts);
            m_facts->layout()->addWidget(m_badge);
        }
    if (const auto paid = vm.pricePaid()) {
        m_price = new PriceLabel(paid, vm.priceCurrency(), m_facts);
        m_price->setObjectName(QStringLiteral("pricePaid"));
        m_facts->layout()->addWidget(m_price);
    }
    // The facts row is hidden only when it has neither a badge nor a price.
    m_facts->setVisible(m_badge || m_price);

    // A change that waits is the copy's one change: the buttons take no other meanwhile and the line names it.
    const std::optional<QString> waiting = vm.waitingChange();
    // The keyboard of a pressed Restore or Delete Permanently waits on the detail while the change is stored
    // (a disabled button would hand it on to the next control): the detail then goes with its copy, and the
    // window hands the keyboard to the trash list, or the button takes it back after a failure.
    const bool canAct = vm.canAct();
    // The keyboard is parked before the buttons are disabled, so the focused button still holds
    // focus when the wait starts. Restore is tried first, and Delete Permanently only when waiting
    // on Restore returns false.
    if (!canAct && !m_keyboard.wait(m_restore))
        m_keyboard.wait(m_delete);
    m_restore->setEnabled(canAct);
    m_delete->setEnabled(canAct);
    // Once the actions are possible again, the parked keyboard is released.
    if (canAct)
        m_keyboard.resume();
    m_waiting->setText(waiting.value_or(QString()));
    m_waiting->setVisible(waiting.has_value());
    m_error->setText(vm.error());
    // The error line is hidden while the view model's error text is empty.
    m_error->setVisible(!vm.error().isEmpty());
}

} // namespace Kestrova
