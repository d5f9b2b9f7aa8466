#pragma once

#include "Views/Common/NoticeBar.h"

class QPushButton;

namespace Kestrova {

class CatalogUpdateNoticeModel;

// A bar at the top of the main window that tells of a failed catalog update:
// a warning symbol, the failure message, "Try Again" and a close button. It
// never blocks the window. It binds to its model: visible while the model's
// `shown` holds, its buttons call the model's retry() and dismiss().
//
// GUI thread only; the model must outlive the bar.
class CatalogUpdateNotice : public NoticeBar
{
    Q_OBJECT

public:
    explicit CatalogUpdateNotice(CatalogUpdateNoticeModel &model, QWidget *parent = nullptr);

    QPushButton *retryButton() const { return m_retry; }
    QPushButton *dismissButton() const { return m_dismiss; }

private:
    CatalogUpdateNoticeModel &m_model;
    QPushButton *m_retry = nullptr;
    QPushButton *m_dismiss = nullptr;
};

} // namespace Kestrova
