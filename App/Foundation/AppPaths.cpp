#include "AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace Kestrova::AppPaths {

QString applicationFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = QDir(base).filePath(QStringLiteral("Kestrova"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace Kestrova::AppPaths
