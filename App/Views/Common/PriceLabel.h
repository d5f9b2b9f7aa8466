#pragma once

#include "PlainLabel.h"

#include <KestrovaCore/Decimal.h>

#include <optional>

namespace Kestrova {

// A price with digits of equal width, so that prices in a column line up, worded by the shared currency
// formatter ("N/A" without a value). It takes the surrounding font size and colour (when the
// label is made). GUI thread only.
class PriceLabel : public PlainLabel
{
    Q_OBJECT

public:
    explicit PriceLabel(QWidget *parent = nullptr);
    PriceLabel(const std::optional<KestrovaCore::Decimal> &value, const std::optional<QString> &currency,
        QWidget *parent = nullptr);

    void setPrice(const std::optional<KestrovaCore::Decimal> &value, const std::optional<QString> &currency);

    // The font with tabular (equal-width) digits for `base`.
    static QFont tabularDigits(const QFont &base);
};

} // namespace Kestrova
