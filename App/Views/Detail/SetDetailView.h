#pragma once

#include <ViewModels/SetDetailViewModel.h>

#include <QWidget>

#include <functional>
#include <memory>

class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace Kestrova {

class ImageCacheService;
class OverviewTab;
class PlainLabel;

// A tab whose content is built the first time the tab is selected and kept from then on: until then it is
// an empty placeholder. GUI thread only.
class LazyTabContent : public QWidget
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget *(QWidget *parent)>;

    explicit LazyTabContent(Factory content, QWidget *parent = nullptr);

    // A change to true builds the content (once); a change to false does nothing.
    void setSelected(bool selected);
    bool hasAppeared() const { return m_content != nullptr; }
    QWidget *content() const { return m_content; }

private:
    Factory m_factory;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    bool m_selected = false;
};

// The detail of one owned copy: three tabs (overview, inventory, parts) bound to the view model's
// selectedTab, a favourite toggle beside the tabs, and the set's name as the view's title. The overview is
// built with the view; the inventory and parts tabs are built by the creator's factories the first time
// they are selected, and kept. A failed save shows above the tabs until the next successful one, in a line of
// saveErrorLines lines whose room is kept, so that nothing below it moves (a longer text shows whole as its tool
// tip).
//
// Takes ownership of the view model. GUI thread only; the image cache must outlive the view.
class SetDetailView : public QWidget
{
    Q_OBJECT

public:
    using TabFactory = LazyTabContent::Factory;

    // The room of the line that tells a failed save.
    static constexpr int saveErrorLines = 2;

    SetDetailView(std::unique_ptr<SetDetailViewModel> viewModel, ImageCacheService &images, TabFactory inventoryTab,
        TabFactory partsTab, QWidget *parent = nullptr);
    ~SetDetailView() override;

    SetDetailViewModel &viewModel() const { return *m_viewModel; }
    // "Unknown Set" without a catalog set, else its name, else its set number.
    QString title() const;

    QTabWidget *tabs() const { return m_tabs; }
    OverviewTab *overview() const { return m_overview; }
    LazyTabContent *inventoryTab() const { return m_inventory; }
    LazyTabContent *partsTab() const { return m_parts; }
    QToolButton *favoriteButton() const { return m_favorite; }
    PlainLabel *saveErrorLabel() const { return m_saveError; }

    void toggleFavorite();

signals:
    void titleChanged(const QString &title);

private:
    void updateFromModel();
    void updateSelectedTab();

    std::unique_ptr<SetDetailViewModel> m_viewModel;
    QTabWidget *m_tabs;
    OverviewTab *m_overview;
    LazyTabContent *m_inventory;
    LazyTabContent *m_parts;
    QToolButton *m_favorite;
    PlainLabel *m_unsaved = nullptr;
    PlainLabel *m_saveError;
    QString m_title;
};

} // namespace Kestrova
