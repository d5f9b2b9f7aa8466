#pragma once

#include <QLabel>

namespace Kestrova {

// A label that never interprets its text as rich text: names, numbers and messages that come from data
// or from a service are shown exactly as they are (no HTML, no links). Every label of the views is one.
class PlainLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PlainLabel(QWidget *parent = nullptr);
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr);
};

} // namespace Kestrova
