/*
 * Keeps the list that each SettingKey constructor appends to, in a function-local static so it
 * exists before any namespace-scope key registers.
 */
#include "SettingKeys.h"

namespace Kestrova {

namespace {

QList<SettingDeclaration> &declarations()
{
    static QList<SettingDeclaration> list;
    return list;
}

} // namespace

const QList<SettingDeclaration> &declaredSettings()
{
    return declarations();
}

void declareSetting(const SettingDeclaration &declaration)
{
    declarations().append(declaration);
}

QString SettingKeys::pricingHostKey(const QString &providerId)
{
    // "ebay" gives "pricing.ebay.host".
    return QStringLiteral("pricing.") + providerId + QStringLiteral(".host");
}

} // namespace Kestrova
