#include "SettingsWindow.h"

#include "Views/Common/EmptyStateView.h"

#include <QAction>
#include <QVBoxLayout>

namespace Kestrova {

SettingsWindow::SettingsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    //% "Settings"
    setWindowTitle(qtTrId("settings.window.title"));
    resize(620, 460);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new EmptyStateView(QStringLiteral("tray.2"), qtTrId("settings.window.title"),
        //% "Settings come in a later version of Kestrova."
        qtTrId("settings.window.notYetThere"), this));
    for (const QKeySequence &keys : { QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape) }) {
        auto *close = new QAction(this);
        close->setShortcut(keys);
        close->setShortcutContext(Qt::WindowShortcut);
        connect(close, &QAction::triggered, this, &QWidget::close);
        addAction(close);
    }
}

} // namespace Kestrova
