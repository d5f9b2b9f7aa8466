#include "PriceLabel.h"

#include "ViewModels/Formatters.h"
#include "ViewStyle.h"

namespace Kestrova {

PriceLabel::PriceLabel(QWidget *parent)
    : PriceLabel(std::nullopt, std::nullopt, parent)
{
}

PriceLabel::PriceLabel(
    const std::optional<KestrovaCore::Decimal> &value, const std::optional<QString> &currency, QWidget *parent)
    : PlainLabel(parent)
{
    setFont(tabularDigits(font()));
    setPrice(value, currency);
}

void PriceLabel::setPrice(const std::optional<KestrovaCore::Decimal> &value, const std::optional<QString> &currency)
{
    setText(Formatters::formatPrice(value, currency));
}

QFont PriceLabel::tabularDigits(const QFont &base)
{
    QFont font = base;
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    font.setFeature(QFont::Tag("tnum"), 1);
#else
    // Qt before 6.7 cannot ask for the OpenType feature: the desktop's fixed-pitch font gives equal-width
    // digits at the surrounding size and weight.
    font = ViewStyle::monospaced(base);
#endif
    return font;
}

} // namespace Kestrova
