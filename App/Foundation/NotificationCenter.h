#pragma once

#include <QObject>
#include <QString>

namespace Kestrova {

// The notification centre. post() may be called from any thread; the signals
// are always delivered on the centre's thread (the GUI thread). The
// application object makes the process-wide one (shared()) and hands it to
// what posts or listens; a test may make its own.
class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    // Posted after every successful catalog rebuild (no object).
    static inline const QString catalogDatabaseDidUpdateName = QStringLiteral("CatalogDatabaseDidUpdate");

    // The process-wide centre; reached only by the application object.
    static NotificationCenter &shared();

    explicit NotificationCenter(QObject *parent = nullptr);

    void post(const QString &name);

signals:
    void posted(const QString &name);
    void catalogDatabaseDidUpdate();

private:
    void deliver(const QString &name);
};

} // namespace Kestrova
