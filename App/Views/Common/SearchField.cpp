/*
 * Makes a line edit with Qt's built-in clear button, a width held between 200 and 320, and a
 * magnifier action at its leading edge, tagged with its symbol name through Symbols::apply.
 */
#include "SearchField.h"

#include "Symbols.h"

#include <QAction>
#include <QLineEdit>

namespace Kestrova {

QLineEdit *makeSearchField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setClearButtonEnabled(true);
    field->setMinimumWidth(200);
    field->setMaximumWidth(320);
    auto *searchIcon = new QAction(field);
    Symbols::apply(searchIcon, QStringLiteral("magnifyingglass"));
    field->addAction(searchIcon, QLineEdit::LeadingPosition);
    return field;
}

} // namespace Kestrova
