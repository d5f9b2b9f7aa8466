#pragma once

#include <QWidget>

namespace Kestrova {

class PlainLabel;
class SymbolView;

// The standard "nothing to show" view: a large symbol, a title and a description line, centred in the
// space it has. The texts are given already translated; they are shown as plain text.
class EmptyStateView : public QWidget
{
    Q_OBJECT

public:
    EmptyStateView(
        const QString &symbolName, const QString &title, const QString &description, QWidget *parent = nullptr);

    void setContent(const QString &symbolName, const QString &title, const QString &description);
    void setDescription(const QString &description);

    QString symbolName() const;
    QString title() const;
    QString description() const;

private:
    SymbolView *m_symbol;
    PlainLabel *m_title;
    PlainLabel *m_description;
};

} // namespace Kestrova
