#pragma once

#include "Views/Common/KeyboardHandOff.h"

#include <Services/Catalog/RebrickableCatalog.h>
#include <Store/ObjectID.h>
#include <ViewModels/CatalogSetDetailViewModel.h>

#include <QPointer>
#include <QWidget>

#include <memory>

class QFrame;
class QPushButton;
class QScrollArea;

namespace Kestrova {

class ImageCacheService;
class HeroImageView;
class ImagePreview;
class InstructionsSection;
class ObjectSelection;
class PlainLabel;
class SymbolView;

// The detail of one set of the local catalog: its picture (a click opens a larger preview), number, name,
// year, piece count and theme path, and whether the collection holds a copy outside the trash. It binds to
// its view model (CatalogSetDetailViewModel, owned by the view), which adds the set to the collection and
// puts it on the wishlist or takes it off (which asks the host to close the detail: dismissRequested), and
// looks up the set's building-instruction booklets each time their section comes on screen;
// the view opens the owned copy in the main window (viewInCollectionRequested) and shows the text of a
// failed action under the buttons ("actionError", in errorLines lines; a longer text shows whole as its tool
// tip). While an add of the set is not stored yet (also one made by an earlier detail of the set) the add button
// is disabled above "Adding set…"; while a wishlist change waits, the wishlist button says so ("Adding to
// Wishlist…", "Removing from Wishlist…") and takes no press, keeping the keyboard. "Adding set…" and the failure
// share a line under the buttons whose room is kept: the booklets below never move as they come and go. The
// keyboard on a button that goes moves to the button in front (View in Collection for an owned set, else Add),
// after waiting on "Adding set…" while an add runs.
//
// Names and theme paths are shown as plain text. GUI thread only.
class CatalogSetDetailView : public QWidget
{
    Q_OBJECT

public:
    using CatalogSetResult = RebrickableCatalog::CatalogSetResult;

    // The room of the failure's text under the buttons, in lines.
    static constexpr int errorLines = 2;

    // Takes ownership of the view model; the picture comes from `images`.
    CatalogSetDetailView(
        std::unique_ptr<CatalogSetDetailViewModel> viewModel, ImageCacheService &images, QWidget *parent = nullptr);
    ~CatalogSetDetailView() override;

    CatalogSetDetailViewModel &viewModel() const { return *m_viewModel; }
    const CatalogSetResult &catalogSet() const { return m_viewModel->catalogSet(); }

    bool isOwned() const { return m_viewModel->isOwned(); }
    bool isWished() const { return m_viewModel->isWished(); }
    bool isAdding() const { return m_viewModel->isAdding(); }
    std::optional<ObjectID> copyToShow() const { return m_viewModel->copyToShow(); }

    // The operations of the buttons.
    void viewInCollection();
    void startAdding();
    void toggleWishlist();

    HeroImageView *hero() const { return m_hero; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *wishlistButton() const { return m_wishlistButton; }
    QPushButton *viewInCollectionButton() const { return m_viewButton; }
    // The text of the last failed action (hidden while empty).
    PlainLabel *errorLabel() const { return m_errorLabel; }
    InstructionsSection *instructionsSection() const { return m_instructions; }
    // The open picture preview, or null.
    ImagePreview *imagePreview() const;

signals:
    void viewInCollectionRequested(const Kestrova::ObjectID &copy);
    void dismissRequested();
    void addingChanged(bool adding);

private:
    QWidget *makeFacts();
    QWidget *makeActions();
    QWidget *makeStatusLine(QWidget *parent);
    void updateActions();
    void updateError();
    void showImagePreview();
    void updateInstructions();

    std::unique_ptr<CatalogSetDetailViewModel> m_viewModel;

    HeroImageView *m_hero = nullptr;
    QWidget *m_ownedBox = nullptr;
    QWidget *m_notOwnedBox = nullptr;
    QPushButton *m_viewButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_wishlistButton = nullptr;
    QWidget *m_addingBox = nullptr;
    KeyboardHandOff m_addKeyboard { nullptr }; // waits on "Adding set…"
    PlainLabel *m_errorLabel = nullptr;
    QPointer<ImagePreview> m_preview;
    InstructionsSection *m_instructions = nullptr;
};

} // namespace Kestrova
