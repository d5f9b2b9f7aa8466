/*
 * Lays out the empty-state view as a centred column: equal stretches above and below keep the
 * symbol, title and description in the middle of whatever height it is given. setContent() and
 * setDescription() rewrite the parts, and the getters read them back from the child widgets rather
 * than from copies.
 */
#include "EmptyStateView.h"

#include "PlainLabel.h"
#include "SymbolView.h"
#include "ViewStyle.h"

#include <QVBoxLayout>

namespace Kestrova {

EmptyStateView::EmptyStateView(
    const QString &symbolName, const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new SymbolView(symbolName, 52, this))
    , m_title(new PlainLabel(this))
    , m_description(new PlainLabel(this))
{
    m_title->setFont(ViewStyle::title2());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    ViewStyle::dimText(m_description);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addStretch(1);

    // Going through setContent() means a description given empty here starts hidden, just as one
    // set empty later would.
    setContent(symbolName, title, description);
}

void EmptyStateView::setContent(const QString &symbolName, const QString &title, const QString &description)
{
    m_symbol->setSymbolName(symbolName);
    m_title->setText(title);
    setDescription(description);
}

void EmptyStateView::setDescription(const QString &description)
{
    m_description->setText(description);
    // A hidden description takes neither its line nor the layout spacing before it, so a title on
    // its own stays centred.
    m_description->setVisible(!description.isEmpty());
}

QString EmptyStateView::symbolName() const
{
    return m_symbol->symbolName();
}

QString EmptyStateView::title() const
{
    return m_title->text();
}

QString EmptyStateView::description() const
{
    return m_description->text();
}

} // namespace Kestrova
