#include "PartsChecklistWindow.h"

#include "Views/Common/EmptyStateView.h"

#include <QAction>
#include <QVBoxLayout>

namespace Kestrova {

PartsChecklistWindow::PartsChecklistWindow(const QUrl &copyURI, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_copyURI(copyURI)
{
    setObjectName(QStringLiteral("partsChecklistWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    //% "Parts Checklist"
    setWindowTitle(qtTrId("menu.partsChecklist"));
    resize(defaultSize);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new EmptyStateView(QStringLiteral("checkmark.circle"), qtTrId("menu.partsChecklist"),
        //% "The parts checklist comes in a later version of Kestrova."
        qtTrId("partsChecklist.notYetThere"), this));
    auto *close = new QAction(this);
    close->setShortcut(QKeySequence::Close);
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}

} // namespace Kestrova
