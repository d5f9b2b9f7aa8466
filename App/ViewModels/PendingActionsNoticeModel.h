#pragma once

#include <QObject>
#include <QStringList>

#include <algorithm>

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
// The bar shows at most maximumLines of them (shownLines(): the first ones, then "…and N more"); lines() is
// the whole list, which the bar shows on demand.
//
// One per window. GUI thread only; the container must outlive the model.
class PendingActionsNoticeModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

public:
    // The lines the bar shows before it sums up the rest.
    static constexpr int maximumLines = 3;

    explicit PendingActionsNoticeModel(Container &container, QObject *parent = nullptr);

    bool isShown() const { return !m_lines.isEmpty(); }
    // Every line, in the order of the changes.
    QStringList lines() const { return m_lines; }
    // The first maximumLines lines, then one that counts the others; the whole list when it is not longer.
    QStringList shownLines() const;
    // Lines that shownLines() only counts.
    int hiddenCount() const { return std::max(0, int(m_lines.size()) - maximumLines); }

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
