#pragma once

#include <KestrovaCore/Expected.h>

#include <QString>

class QByteArray;

namespace Kestrova {

// The collection CSV file as a document: one text, `csv`, kept in memory and stored as UTF-8 without a
// byte-order mark. The main window's save dialog writes the exported text through it, and the import
// reads the picked file through it, so that a file that is not valid UTF-8 is refused before anything
// is imported (never read with replacement characters).
//
// A value; any thread.
class CSVDocument
{
public:
    struct Error
    {
        enum class Code {
            fileReadCorruptFile, // bytes that are not valid UTF-8
            fileReadUnknown, // not a regular file, or it could not be opened or read
            fileWriteUnknown, // the file could not be written or replaced
        };
        Code code = Code::fileReadUnknown;
        QString reason; // the system's reason for an I/O failure; empty otherwise

        // The fixed English text of the code, followed by the reason in brackets when there is one.
        QString description() const;
    };

    // The comma-separated-text type of the save and open dialogs: its MIME type and its file pattern.
    static QString contentType();
    static QString fileNameFilter();

    CSVDocument() = default;
    explicit CSVDocument(QString csv)
        : m_csv(std::move(csv))
    {
    }

    const QString &csv() const { return m_csv; }

    // Decodes a file's bytes; bytes that are not valid UTF-8 are fileReadCorruptFile (no bytes at all are
    // the empty text). A leading byte-order mark is dropped.
    static KestrovaCore::Expected<CSVDocument, Error> fromBytes(const QByteArray &bytes);
    // Reads and decodes the whole file.
    static KestrovaCore::Expected<CSVDocument, Error> read(const QString &path);

    // The text as UTF-8 bytes.
    QByteArray toBytes() const;
    // Writes the file in one piece: the old file, if any, is replaced only once the new one is complete.
    KestrovaCore::Expected<void, Error> write(const QString &path) const;

private:
    QString m_csv;
};

} // namespace Kestrova
