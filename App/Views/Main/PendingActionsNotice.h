#pragma once

#include "Views/Common/EdgeBarPlacement.h"
#include "Views/Common/NoticeBar.h"

#include <QPointer>
#include <QRect>

class QMessageBox;
class QPushButton;

namespace Kestrova {

class CoveredScrollAreas;
class PendingActionsNoticeModel;

// A bar along the bottom edge of the main window's content that lists the collector's actions the store has
// not taken yet, each with the reason (the model's shownLines(): at most three, then "…and N more", with "Show
// All…" opening the whole list), above a note that they are tried again by themselves, and "Try Again". It
// never blocks the window, and nothing moves under the pointer because of it:
// - it lies over the content's bottom edge instead of pushing the content, so no row of the content moves for
//   it; every scroll area it covers gets room below its content for the bar's height while it shows
//   (CoveredScrollAreas), so that its last row and its scroll bars scroll fully into sight above the bar;
// - the controls that no scroll area brings up, in strips pinned to the bottom edge of the views it covers
//   (the trash's "Empty Trash", the inventory spreadsheet's footer, the sidebar counts' "Try Again"), rise
//   above it as it comes or grows and go back as it shrinks or goes (StripRoom), in step with its top edge;
// - its bottom edge is the content's, and its buttons sit at that edge in fixed places (a hidden "Show All…"
//   keeps its room): as the bar grows or shrinks only its top edge moves;
// - its top edge moves (it appears, grows, shrinks or goes) only while the pointer lies outside the band that
//   the move would cover or uncover and outside the places of the strips that move with it; such a change
//   waits until the pointer has left them. A bar whose changes were all stored while the pointer was on it
//   (or on a strip above it) thus stays, saying so, until the pointer leaves. A change of the window's own
//   size places it at once.
// It binds to its model: shown while the model's `shown` holds (and while it waits for the pointer); "Try
// Again" calls tryAgain(). The list "Show All…" opens is a window of its own that follows the model while
// open and never blocks the main window.
//
// The bar places itself in its parent (the main window's central widget), following the parent's size.
// GUI thread only; the model must outlive the bar.
class PendingActionsNotice : public NoticeBar
{
    Q_OBJECT

public:
    // How often a change that waits for the pointer looks again, in milliseconds.
    static constexpr int pointerCheckIntervalMs = EdgeBarPlacement::checkIntervalMs;

    PendingActionsNotice(PendingActionsNoticeModel &model, QWidget *parent);
    ~PendingActionsNotice() override;

    QPushButton *retryButton() const { return m_retry; }
    QPushButton *showAllButton() const { return m_showAll; }
    // The window of the whole list while it is open, else null.
    QMessageBox *allChangesBox() const { return m_allChanges; }
    // The place the bar takes in its parent once the pointer lets it; empty when it is to be hidden.
    QRect wantedGeometry() const;
    // A change of the bar's place waits for the pointer to leave the band it would change.
    bool isWaitingForPointer() const { return m_placement->isWaiting(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void place(bool evenUnderPointer);
    void showAll();
    void updateAllChanges();

    PendingActionsNoticeModel &m_model;
    CoveredScrollAreas *m_covered = nullptr;
    QPushButton *m_showAll = nullptr;
    QPushButton *m_retry = nullptr;
    QPointer<QMessageBox> m_allChanges;
    EdgeBarPlacement *m_placement = nullptr;
};

} // namespace Kestrova
