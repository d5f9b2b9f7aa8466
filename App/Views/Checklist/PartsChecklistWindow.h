#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QVBoxLayout;
class QToolButton;

namespace Kestrova {

class CompletionRing;
class EmptyStateView;
class ImageCacheService;
class PartListModel;
class PartRowDelegate;
class PartsChecklistViewModel;
class PlainLabel;
class TileImageCache;
struct PartLine;

// The parts checklist window of one owned copy (its object URI): a header with the completion ring, the
// title and the figures and an actions menu (mark all complete, reset all), a search field, a control bar
// (status, grouping, sort), the colour bar and, while at least two categories are offered, the category
// bar, and the content: a progress indicator while loading, the no-data state, the no-match state with its
// clear-filters button, or the sectioned list of lines (one item view; the rows' buttons are drawn and
// hit-tested by its delegate).
//
// The window binds to its view model, which it owns: every control writes a view-model property and the
// window draws again from it. A change of the search text, the status filter or a colour or category
// selection (the list key) rebuilds the list from the top; a change of the grouping or sort order rebuilds
// it where it was scrolled to; a count change repaints the rows of that line only, unless the status
// filter or the completion sort make it change which lines are shown, or in which order. Such a change waits
// while the pointer is over the list, so that no row moves under it between two clicks: the rows stay where
// they are, each showing its line's count and stepping its own line, and the list shows the lines the counts
// order once the pointer leaves it, the window is deactivated, or the search, a filter, the grouping or the
// sort order changes. The focused line's count steps with
// the keys + and - (Space for +). A copy deleted meanwhile is said to be gone, and counts that cannot be read
// are said to be so; in both cases the rows' buttons and the actions menu are disabled. These notices and the
// text of a failed save show in a strip below the list whose room is kept (noticeLines lines, which the
// notices shown share; a longer text shows whole as its tool tip): the list never moves and the window keeps
// its size as they come and go. Counts never read show as none: the rows show what their lines need, the
// header what the set needs, with neither a percent nor an arc.
//
// Ctrl+W closes the window; Ctrl+Q asks for the application's Quit. Without a view model (the copy did not
// resolve) the window is empty. The view model loads when the window first comes on screen. Default size
// 900 x 700. GUI thread only.
class PartsChecklistWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize { 900, 700 };
    // The room of the strip of notices below the list, in lines.
    static constexpr int noticeLines = 2;

    // `viewModel` may be null; the window takes it over.
    PartsChecklistWindow(const QUrl &copyURI, std::unique_ptr<PartsChecklistViewModel> viewModel,
        ImageCacheService &images, QWidget *parent = nullptr);
    ~PartsChecklistWindow() override;

    const QUrl &copyURI() const { return m_copyURI; }
    PartsChecklistViewModel *viewModel() const { return m_viewModel.get(); }

    // The header's texts and the list, for tests and assistive tools.
    QString partsText() const;
    QString piecesText() const;
    QString percentText() const;
    QColor percentColor() const;
    QListView *listView() const { return m_list; }
    PartListModel *listModel() const { return m_model; }
    PartRowDelegate *rowDelegate() const { return m_delegate; }
    CompletionRing *completionRing() const { return m_ring; }

    // The list's actions on its current line (their texts name the part and colour), also run by the keys
    // + and - (and Space for plus) while the list has the focus.
    QAction *incrementAction() const { return m_increment; }
    QAction *decrementAction() const { return m_decrement; }
    // The notice shown once the copy is gone, and the one shown while its counts cannot be read.
    PlainLabel *copyGoneLabel() const { return m_copyGone; }
    PlainLabel *readErrorLabel() const { return m_readError; }

signals:
    // Ctrl+Q: the application's Quit (it stores or asks about pending changes first).
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader(QWidget *parent, QVBoxLayout *layout);
    void buildControlBar(QWidget *parent, QVBoxLayout *layout);
    void buildFilterBars(QWidget *parent, QVBoxLayout *layout);
    void buildContent(QWidget *parent, QVBoxLayout *layout);
    void buildNotices(QWidget *parent, QVBoxLayout *layout);
    void bind();

    void updateHeader();
    void updateControls();
    void updateColorBar();
    void updateCategoryBar();
    void updateContent();
    void updateSaveError();
    void rebuildList();
    void countsChanged(const QStringList &keys);
    // Lists the lines as the counts order them, or, while the collector acts on the rows (rowsInUse()), keeps
    // the rows shown until the pointer and the keyboard's focus have left them (showHeldOrder()); false when the
    // list was not rebuilt.
    bool relistForCounts();
    void showHeldOrder();
    // The pointer is over the list, or the keyboard works on it in the active window.
    bool rowsInUse() const;
    bool listHasKeyboard() const;
    void updateRowActions();
    void updateCountState();
    // Whether the counts decide which lines are listed, or their order (the status filter, the completion sort).
    bool countsOrderTheList() const;
    const PartLine *currentLine() const;
    void stepCurrentLine(bool up);

    QUrl m_copyURI;
    std::unique_ptr<PartsChecklistViewModel> m_viewModel;
    std::unique_ptr<TileImageCache> m_images;
    QString m_listKey;

    CompletionRing *m_ring = nullptr;
    PlainLabel *m_title = nullptr;
    QLabel *m_partsLabel = nullptr;
    QLabel *m_piecesLabel = nullptr;
    QLabel *m_percentLabel = nullptr;
    QLabel *m_unsaved = nullptr;
    QToolButton *m_actions = nullptr;
    QLineEdit *m_search = nullptr;
    QButtonGroup *m_status = nullptr;
    QComboBox *m_group = nullptr;
    QComboBox *m_sort = nullptr;
    QWidget *m_colorChips = nullptr;
    QToolButton *m_clearColors = nullptr;
    QWidget *m_categoryBar = nullptr;
    QWidget *m_categoryChips = nullptr;
    QToolButton *m_clearCategories = nullptr;
    PlainLabel *m_saveError = nullptr;
    PlainLabel *m_copyGone = nullptr;
    PlainLabel *m_readError = nullptr;
    QAction *m_increment = nullptr;
    QAction *m_decrement = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loading = nullptr;
    EmptyStateView *m_noData = nullptr;
    QWidget *m_noMatch = nullptr;
    QListView *m_list = nullptr;
    PartListModel *m_model = nullptr;
    PartRowDelegate *m_delegate = nullptr;
    bool m_loadStarted = false;
    // The rows shown were held under the pointer or the keyboard's focus while the counts changed which lines
    // are listed, or their order.
    bool m_relistHeld = false;
    // The collector works on the rows from the keyboard: a key went to the list since it last took the focus or
    // a press of a mouse button.
    bool m_keysOnRows = false;
};

} // namespace Kestrova
