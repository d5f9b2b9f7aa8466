#pragma once

#include <QObject>
#include <QStringList>

namespace Kestrova {

class Container;
class PendingChanges;

// The main window's notice of the collector's actions that the store has not taken yet (a move to the trash,
// an added copy, a restore, a permanent delete, a wishlist change whose save failed and waits for its retry):
// shown while there is one, wherever the window's views have moved since, with one line per action that
// names it and says why it failed, and one line that counts the edits whose save failed and waits for its
// retry (each is marked "Unsaved changes" where it was made). tryAgain() tries every pending change now; an action
// leaves the notice once it is stored (or refused, which its view reports while it is shown).
//
// One per window. GUI thread only; the container must outlive the model.
class PendingActionsNoticeModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

public:
    explicit PendingActionsNoticeModel(Container &container, QObject *parent = nullptr);

    bool isShown() const { return !m_lines.isEmpty(); }
    QStringList lines() const { return m_lines; }

    void tryAgain();

signals:
    void shownChanged(bool shown);
    void linesChanged(const QStringList &lines);

private:
    void follow();

    PendingChanges &m_changes;
    QStringList m_lines;
};

} // namespace Kestrova
