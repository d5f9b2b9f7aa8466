#pragma once

#include <QList>
#include <QPair>

#include <algorithm>

class QObject;

namespace Kestrova {

// The heights that several covers (bars stacked over a view's bottom edge) hide of one widget, and the highest
// of them, which is the room the widget makes. A cover that hides nothing is forgotten. GUI thread only.
class CoverHeights
{
public:
    // Sets what `cover` hides (a negative height counts as 0); returns the highest height now.
    int set(const QObject *cover, int height)
    {
        m_heights.removeIf([cover](const QPair<const QObject *, int> &entry) { return entry.first == cover; });
        if (height > 0)
            m_heights.append({ cover, height });
        return highest();
    }

    int highest() const { return highestWith(nullptr, 0); }

    // The highest height if `cover` hid `height`, the others as they are.
    int highestWith(const QObject *cover, int height) const
    {
        int highest = std::max(0, height);
        for (const auto &[other, hidden] : m_heights)
            if (other != cover)
                highest = std::max(highest, hidden);
        return highest;
    }

private:
    QList<QPair<const QObject *, int>> m_heights;
};

} // namespace Kestrova
