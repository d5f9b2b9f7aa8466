#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace Kestrova {

class EmptyStateView;
class ImageCacheService;
class PartListModel;
class PartRowDelegate;
class PartsTabViewModel;
class TileImageCache;

// The parts tab of a set's detail: every line of the set's newest catalog inventory with its picture, name,
// number, colour, category and quantity; a header with the count of regular lines, their pieces and the
// spares (singular for one) on its first line, a search field and the group and sort pickers on its
// second; the regular lines in sections (by colour name, by
// category, or one section) and the spare lines in a section of their own. One item view with one delegate.
// Read-only: nothing is saved.
//
// Built with the catalog set's number (as the catalog stores it, empty when the set has none). The lines
// are read each time the tab comes on screen; the search, grouping and sort stay while the tab exists.
// GUI thread only; the view model's services and the image cache outlive the tab.
class PartsTab : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of the view model.
    PartsTab(std::unique_ptr<PartsTabViewModel> viewModel, ImageCacheService &images, QWidget *parent = nullptr);
    ~PartsTab() override;

    PartsTabViewModel &viewModel() const { return *m_viewModel; }
    QListView *listView() const { return m_list; }
    PartListModel *listModel() const { return m_model; }
    PartRowDelegate *rowDelegate() const { return m_delegate; }
    // The header's texts as shown (the loading text while loading).
    QString headerText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void updateHeader();

    std::unique_ptr<PartsTabViewModel> m_viewModel;
    std::unique_ptr<TileImageCache> m_images;
    QWidget *m_loadingRow = nullptr;
    QLabel *m_uniqueLabel = nullptr;
    QLabel *m_piecesLabel = nullptr;
    QLabel *m_sparesLabel = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_group = nullptr;
    QComboBox *m_sort = nullptr;
    QStackedWidget *m_body = nullptr;
    EmptyStateView *m_noData = nullptr;
    QListView *m_list = nullptr;
    PartListModel *m_model = nullptr;
    PartRowDelegate *m_delegate = nullptr;
};

} // namespace Kestrova
