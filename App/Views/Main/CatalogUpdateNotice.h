#pragma once

#include "Views/Common/NoticeBar.h"

#include <QPointer>
#include <QRect>

class QPushButton;

namespace Kestrova {

class CatalogUpdateNoticeModel;
class EdgeBarPlacement;

// A bar along the bottom edge of the main window's content that tells of a failed catalog update: a warning
// symbol, the failure message, "Try Again" and a close button. It never blocks the window, and nothing moves
// under the pointer because of it:
// - it lies over the content's bottom edge instead of pushing the content (above the bar given as `below`
//   while that one shows), so no control of the content ever moves for it; its buttons sit at its bottom edge;
//   the views it lies over can scroll their last rows above it, and strips of controls pinned below them rise
//   above it (CoveredScrollAreas);
// - it comes, grows, shrinks or moves only while the pointer lies outside the band that the change would
//   cover, uncover or move (the whole bar when its bottom edge moves); such a change waits until the pointer
//   has left that band. Its own buttons take it away at once, and a change of the window's size places it at
//   once.
// It binds to its model: shown while the model's `shown` holds (and while it waits for the pointer); its
// buttons call the model's retry() and dismiss().
//
// The bar places itself in its parent (the main window's central widget), following the parent's size and the
// bar below. GUI thread only; the model must outlive the bar.
class CatalogUpdateNotice : public NoticeBar
{
    Q_OBJECT

public:
    // `below`: a bar of the same parent along its bottom edge (null: none).
    CatalogUpdateNotice(CatalogUpdateNoticeModel &model, QWidget *parent, QWidget *below = nullptr);

    QPushButton *retryButton() const { return m_retry; }
    QPushButton *dismissButton() const { return m_dismiss; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The place the bar takes in its parent once the pointer lets it; empty when it is to be hidden.
    QRect wantedGeometry() const;
    void place(bool evenUnderPointer);

    CatalogUpdateNoticeModel &m_model;
    QPointer<QWidget> m_below;
    QPushButton *m_retry = nullptr;
    QPushButton *m_dismiss = nullptr;
    EdgeBarPlacement *m_placement = nullptr;
};

} // namespace Kestrova
