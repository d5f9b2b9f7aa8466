#pragma once

#include <QObject>
#include <QString>

namespace Kestrova {

// The process-wide notification centre. post() may be called from any thread;
// the signals are always delivered on the GUI thread.
class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    // Posted after every successful catalog rebuild (no object).
    static inline const QString catalogDatabaseDidUpdateName = QStringLiteral("CatalogDatabaseDidUpdate");

    static NotificationCenter &shared();

    void post(const QString &name);

signals:
    void posted(const QString &name);
    void catalogDatabaseDidUpdate();

private:
    explicit NotificationCenter(QObject *parent = nullptr);
    void deliver(const QString &name);
};

} // namespace Kestrova
