#pragma once

#include "Store/ObjectID.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>

class QListView;
class QSplitter;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace Kestrova {

class EmptyStateView;
class InventoryEditor;
class InventoryRow;
class InventoryViewModel;
class PlainLabel;

// The inventory tab of an owned copy's detail: a header with the number of copies of the set outside the
// trash and the add-copy button; beside each other, the list of those copies (oldest first, each with a
// move-to-trash context menu) and the editor of the selected copy under its parts-checklist button.
//
// The first time the tab shows, the oldest copy is selected; the editor side shows a progress indicator
// for its first 0.05 s, then the editor, or a prompt while no copy is selected. A selected copy that leaves
// the list (moved to the trash by the editor's button, its row's menu or another window) leaves the prompt:
// the list never moves the selection to a neighbour of a row that goes, and the keyboard, when it was on
// the editor's side, moves to the list: it stays in the tab. "Open the parts checklist" is a request to the
// host (checklistRequested with the copy's object ID).
//
// GUI thread only; it owns its view model, whose container and settings must outlive the tab.
class InventoryTab : public QWidget
{
    Q_OBJECT

public:
    // The delay before the editor side first shows the editor.
    static constexpr int editorDelayMs = 50;
    // The lines of the room under the header for a failed add or move to the trash (a longer text shows whole
    // as its tool tip).
    static constexpr int errorLines = 2;

    // Takes ownership of the view model.
    explicit InventoryTab(std::unique_ptr<InventoryViewModel> viewModel, QWidget *parent = nullptr);
    ~InventoryTab() override;

    InventoryViewModel &viewModel() { return *m_viewModel; }
    PlainLabel *countLabel() const { return m_count; }
    QPushButton *addButton() const { return m_add; }
    PlainLabel *errorLabel() const { return m_error; }
    QListView *listView() const { return m_list; }
    InventoryRow *rowWidget(int row) const;
    QPushButton *checklistButton() const { return m_checklist; }
    InventoryEditor *editor() const { return m_editor; }
    EmptyStateView *selectPrompt() const { return m_prompt; }
    // Opens the menu of the row at `position` in the list's viewport (move to trash).
    void showContextMenu(const QPoint &position);
    // The context menu of the last row asked for, while it is open.
    QMenu *contextMenu() const { return m_menu; }
    bool isEditorReady() const { return m_editorReady; }
    // The editor of a selected copy is on screen (not the prompt or the progress indicator).
    bool isEditorShown() const;
    // The list and the editor side by side when the editor's form fits beside the list, else the list
    // above the editor, so that the form is never cut.
    QSplitter *splitter() const { return m_split; }

signals:
    void checklistRequested(const Kestrova::ObjectID &copyID);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeHeader();
    void makeRows(int first, int last);
    void updateRows(int first, int last);
    void showCount();
    void showSelection();
    void showEditorSide();
    // The editor's copy went while the keyboard was on the editor's side: the keyboard goes to the list.
    void keepKeyboard();
    void listSelectionChanged();
    void addCopy();
    void fitSplit();

    std::unique_ptr<InventoryViewModel> m_viewModel;
    PlainLabel *m_count = nullptr;
    QPushButton *m_add = nullptr;
    PlainLabel *m_error = nullptr;
    QSplitter *m_split = nullptr;
    QListView *m_list = nullptr;
    QStackedWidget *m_side = nullptr;
    QWidget *m_waiting = nullptr;
    EmptyStateView *m_prompt = nullptr;
    QWidget *m_editorPage = nullptr;
    QPushButton *m_checklist = nullptr;
    InventoryEditor *m_editor = nullptr;
    QTimer *m_readyTimer = nullptr;
    QPointer<QMenu> m_menu;
    bool m_editorReady = false;
    // The model's rows come, go, move or are reset: a change of the list's selection then is not the collector's.
    bool m_rowsChanging = false;
};

} // namespace Kestrova
