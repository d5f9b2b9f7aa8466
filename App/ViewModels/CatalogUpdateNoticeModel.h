#pragma once

#include <QObject>
#include <QString>

namespace Kestrova {

class CatalogDatabaseService;

// The main window's notice of a failed catalog update (a background update
// after the daily check, or a rebuild started elsewhere): shown when the
// catalog service's state becomes `failed`, with its message, until the user
// dismisses it or a new update starts. retry() starts the update again.
//
// One per window. GUI thread only; the service must outlive the model.
class CatalogUpdateNoticeModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    explicit CatalogUpdateNoticeModel(CatalogDatabaseService &service, QObject *parent = nullptr);

    bool isShown() const { return m_shown; }
    QString message() const { return m_message; }

    // Hides the notice and starts the update again.
    void retry();
    // Hides the notice until the next failure.
    void dismiss();

signals:
    void shownChanged(bool shown);
    void messageChanged(const QString &message);

private:
    void follow();
    void setShown(bool shown);

    CatalogDatabaseService &m_service;
    bool m_shown = false;
    QString m_message;
};

} // namespace Kestrova
