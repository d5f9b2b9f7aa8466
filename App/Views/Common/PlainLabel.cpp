/*
 * Both constructors end in the second one, which fixes plain-text format and turns off selection
 * and link opening before the text is set.
 */
#include "PlainLabel.h"

namespace Kestrova {

PlainLabel::PlainLabel(QWidget *parent)
    : PlainLabel(QString(), parent)
{
}

PlainLabel::PlainLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
    setText(text);
}

} // namespace Kestrova
