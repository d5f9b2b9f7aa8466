/*
 * Finds the application's data folder and makes folders readable by the owner only.
 * makePrivateFolder walks up from the target to the first folder that exists, then makes each
 * missing one top-down with mode 0700; applicationFolder runs it on every call and falls back to
 * the temporary folder when no data location exists.
 */
#include "AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace Kestrova::AppPaths {

QString applicationFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = QDir(base).filePath(QStringLiteral("Kestrova"));
    makePrivateFolder(folder);
    return folder;
}

bool makePrivateFolder(const QString &path)
{
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // For the target /a/b/c where only /a exists, missing becomes [/a/b, /a/b/c], parents first.
    for (QString folder = target; !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        // At the root, path() returns the folder itself, which would otherwise loop forever.
        if (parent == folder)
            break;
        folder = parent;
    }
    // mkdir's mode only loses bits to the umask, and 0700 keeps all of them under any usual umask.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString &folder : std::as_const(missing))
        if (!QDir().mkdir(folder, ownerOnly) && !QFileInfo(folder).isDir())
            return false;
    return QFileInfo(target).isDir();
}

} // namespace Kestrova::AppPaths
