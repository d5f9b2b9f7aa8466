#pragma once

#include <QUrl>
#include <QWidget>

namespace Kestrova {

// The parts checklist of one owned copy, keyed by the copy's object URI (one window per copy; asking
// again for an open copy brings its window to the front). Default size 900 x 700. The checklist itself
// comes in a later version; until then the window shows an empty state.
class PartsChecklistWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize { 900, 700 };

    explicit PartsChecklistWindow(const QUrl &copyURI, QWidget *parent = nullptr);

    const QUrl &copyURI() const { return m_copyURI; }

private:
    QUrl m_copyURI;
};

} // namespace Kestrova
