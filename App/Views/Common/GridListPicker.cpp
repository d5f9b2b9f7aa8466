/*
 * Builds the two-button switch and binds it to the view model both ways: a click sets isGridView,
 * and isGridViewChanged sets the checks back from the model. Every picker on the same view model
 * therefore shows the same choice.
 */
#include "GridListPicker.h"

#include "Symbols.h"

#include <ViewModels/SetListViewModel.h>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace Kestrova {

GridListPicker::GridListPicker(SetListViewModel &viewModel, const QString &accessibleName, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(accessibleName);
    auto makeButton = [this](const QString &symbol, const QString &name) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(Symbols::icon(symbol));
        button->setIconSize(QSize(18, 18));
        button->setAccessibleName(name);
        Symbols::tag(button, symbol);
        return button;
    };
    //% "Grid"
    m_gridButton = makeButton(QStringLiteral("square.grid.2x2"), qtTrId("setList.viewPicker.grid"));
    //% "List"
    m_listButton = makeButton(QStringLiteral("list.bullet"), qtTrId("setList.viewPicker.list"));
    // An exclusive group keeps exactly one of the pair checked; clicking the checked button leaves
    // it checked.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_gridButton);
    group->addButton(m_listButton);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_gridButton);
    layout->addWidget(m_listButton);

    // The checks are always read from the model, never from the click. Run once here so the
    // buttons start right; the view model is captured by reference.
    auto sync = [this, &viewModel] {
        m_gridButton->setChecked(viewModel.isGridView());
        m_listButton->setChecked(!viewModel.isGridView());
    };
    sync();
    connect(&viewModel, &SetListViewModel::isGridViewChanged, this, sync);
    // setChecked() in sync emits toggled, not clicked, so a model change never loops back into
    // setGridView().
    connect(m_gridButton, &QToolButton::clicked, this, [&viewModel] { viewModel.setGridView(true); });
    connect(m_listButton, &QToolButton::clicked, this, [&viewModel] { viewModel.setGridView(false); });
}

} // namespace Kestrova
