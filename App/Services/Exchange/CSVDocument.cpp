/*
 * Moves CSV text between disk and memory as UTF-8. read loads the whole file and passes its bytes
 * to fromBytes, which refuses invalid UTF-8 rather than substituting characters. write encodes
 * with toBytes and commits through QSaveFile. Failures come back as an Error with a code and, for
 * I/O, the device's error string, which description turns into text for the user.
 */
#include "CSVDocument.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

using KestrovaCore::unexpected;

namespace Kestrova {

QString CSVDocument::Error::description() const
{
    QString text;
    switch (code) {
    case Code::fileReadCorruptFile:
        text = QStringLiteral("The file could not be opened because it is not valid UTF-8 text.");
        break;
    case Code::fileReadUnknown:
        text = QStringLiteral("The file could not be read.");
        break;
    case Code::fileWriteUnknown:
        text = QStringLiteral("The file could not be saved.");
        break;
    }
    // Decoding failures pass an empty reason, so only I/O errors get the bracketed suffix.
    if (!reason.isEmpty())
        text += QStringLiteral(" (%1)").arg(reason);
    return text;
}

QString CSVDocument::contentType()
{
    return QStringLiteral("text/csv");
}

QString CSVDocument::fileNameFilter()
{
    return QStringLiteral("Comma-separated text (*.csv)");
}

KestrovaCore::Expected<CSVDocument, CSVDocument::Error> CSVDocument::fromBytes(const QByteArray &bytes)
{
    // Stateless: an incomplete sequence at the end is an error too, not state kept for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return unexpected(Error { Error::Code::fileReadCorruptFile, {} });
    return CSVDocument(std::move(text));
}

KestrovaCore::Expected<CSVDocument, CSVDocument::Error> CSVDocument::read(const QString &path)
{
    if (QFileInfo(path).isDir())
        return unexpected(Error { Error::Code::fileReadUnknown, QStringLiteral("not a regular file") });
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(Error { Error::Code::fileReadUnknown, file.errorString() });
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got even when a read fails, so the device error is checked
    // separately; without this, a partly read file would decode as if complete.
    if (file.error() != QFileDevice::NoError)
        return unexpected(Error { Error::Code::fileReadUnknown, file.errorString() });
    return fromBytes(bytes);
}

QByteArray CSVDocument::toBytes() const
{
    return m_csv.toUtf8();
}

KestrovaCore::Expected<void, CSVDocument::Error> CSVDocument::write(const QString &path) const
{
    QSaveFile file(path);
    const QByteArray bytes = toBytes();
    // Stops at the first failing step; a QSaveFile that is never committed leaves any existing
    // file at the path untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return unexpected(Error { Error::Code::fileWriteUnknown, file.errorString() });
    return {};
}

} // namespace Kestrova
