#pragma once

#include <Services/Catalog/RebrickableCatalog.h>
#include <Store/ObjectID.h>

#include <QWidget>

#include <memory>

class QFrame;
class QPushButton;
class QScrollArea;

namespace Kestrova {

class CatalogSyncService;
class Context;
class FetchedResultsModel;
class HeroImageView;
class ObjectSelection;
class PlainLabel;
class SymbolView;

// The detail of one set of the local catalog: its picture (a click opens a larger preview), number, name,
// year, piece count and theme path, and whether the collection holds a copy outside the trash. From here
// the user adds the set to the collection (the sync service copies the set into the store, then one new
// copy is inserted and saved in the view context), opens the owned copy in the main window
// (viewInCollectionRequested), or puts the set on the wishlist or takes it off (which asks the host to
// close the detail: dismissRequested).
//
// The copy this view added is held by object ID and forgotten when the store deletes it. Names and theme
// paths are shown as plain text. GUI thread only; the context and the sync service must outlive the view.
class CatalogSetDetailView : public QWidget
{
    Q_OBJECT

public:
    using CatalogSetResult = RebrickableCatalog::CatalogSetResult;

    CatalogSetDetailView(const CatalogSetResult &catalogSet, Context &viewContext, CatalogSyncService &sync,
                         QWidget *parent = nullptr);
    ~CatalogSetDetailView() override;

    const CatalogSetResult &catalogSet() const { return m_catalogSet; }

    // A copy outside the trash exists (or this view added one).
    bool isOwned() const;
    bool isWished() const;
    bool isAdding() const { return m_isAdding; }
    // The copy "view in collection" opens: the one added here, else the first owned copy outside the trash.
    std::optional<ObjectID> copyToShow() const;

    // The operations of the buttons.
    void viewInCollection();
    void startAdding();
    void toggleWishlist();
    // Creates the copy for the catalog set the sync stored (none: the sync failed).
    void addToCollection(const std::optional<ObjectID> &catalogSetID);

    HeroImageView *hero() const { return m_hero; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *wishlistButton() const { return m_wishlistButton; }
    QPushButton *viewInCollectionButton() const { return m_viewButton; }
    // The open picture preview, or null.
    QWidget *imagePreview() const { return m_preview; }

signals:
    void viewInCollectionRequested(const Kestrova::ObjectID &copy);
    void dismissRequested();
    void addingChanged(bool adding);

private:
    QWidget *makeFacts();
    QWidget *makeActions();
    void updateActions();
    void setAdding(bool adding);
    void showImagePreview();

    CatalogSetResult m_catalogSet;
    Context &m_context;
    CatalogSyncService &m_sync;
    std::unique_ptr<FetchedResultsModel> m_ownedCopies;
    std::unique_ptr<FetchedResultsModel> m_wishlistEntries;
    std::unique_ptr<ObjectSelection> m_addedSet;
    bool m_isAdding = false;

    HeroImageView *m_hero = nullptr;
    QWidget *m_ownedBox = nullptr;
    QWidget *m_notOwnedBox = nullptr;
    QPushButton *m_viewButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_wishlistButton = nullptr;
    QWidget *m_addingBox = nullptr;
    QWidget *m_preview = nullptr;
};

} // namespace Kestrova
