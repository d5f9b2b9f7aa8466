#pragma once

#include "Views/Common/NoticeBar.h"

class QPushButton;

namespace Kestrova {

class PendingActionsNoticeModel;

// A bar at the top of the main window that lists the collector's actions the store has not taken yet, each
// with the reason, above a note that they are tried again by themselves, and "Try Again". It never blocks
// the window. It binds to its model: visible while the model's `shown` holds; the button calls tryAgain().
//
// GUI thread only; the model must outlive the bar.
class PendingActionsNotice : public NoticeBar
{
    Q_OBJECT

public:
    explicit PendingActionsNotice(PendingActionsNoticeModel &model, QWidget *parent = nullptr);

    QPushButton *retryButton() const { return m_retry; }

private:
    PendingActionsNoticeModel &m_model;
    QPushButton *m_retry = nullptr;
};

} // namespace Kestrova
