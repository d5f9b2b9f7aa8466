// The CSV document: strict UTF-8 on reading, whole-file replacement on writing.

#include "CSVTestSupport.h"

#include <Services/Exchange/CSVDocument.h>

#include <QFile>

using namespace Kestrova;
using namespace KestrovaTest;
using Code = CSVDocument::Error::Code;

namespace {

// Turns a filesystem path into the QString that CSVDocument::read and write take; fromStdString
// reads the native narrow string as UTF-8.
QString qpath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Every sample must fail with fileReadCorruptFile instead of being decoded with replacement
// characters; the hex dump after ASSERT_FALSE names the sample that got through.
TEST(CSVDocument, RefusesBytesThatAreNotUtf8)
{
    const QByteArray invalid[] = {
        QByteArray("id,set_number\n\xff,1-1"), // never valid
        QByteArray("id,set_number\nabc\x80"), // lone continuation byte
        QByteArray("Stra\xdf"
                   "e"), // Latin-1
        QByteArray("\xc0\xaf"), // overlong "/"
        QByteArray("\xed\xa0\x80"), // an encoded surrogate
        QByteArray("caf\xc3"), // cut off at the end
    };
    for (const QByteArray &bytes : invalid) {
        auto document = CSVDocument::fromBytes(bytes);
        ASSERT_FALSE(document) << bytes.toHex().constData();
        EXPECT_EQ(document.error().code, Code::fileReadCorruptFile);
    }
}

TEST(CSVDocument, ReadsUtf8AndDropsALeadingByteOrderMark)
{
    // Multi-byte sequences decode to their characters, a leading byte order mark is dropped rather
    // than kept as U+FEFF in front of the first column name, and no bytes at all give an empty
    // document, not an error.
    EXPECT_EQ(CSVDocument::fromBytes(QByteArray("Caf\xc3\xa9,\xe2\x82\xac"))->csv(), QStringLiteral("Café,€"));
    EXPECT_EQ(CSVDocument::fromBytes(QByteArray("\xef\xbb\xbfid,set_number"))->csv(), QStringLiteral("id,set_number"));
    EXPECT_EQ(CSVDocument::fromBytes(QByteArray())->csv(), QString());
}

TEST(CSVDocument, WritesUtf8WithoutMarkAndReadsItBack)
{
    TempDir dir;
    const QString path = qpath(dir.file("Kestrova-Inventory.csv"));
    // The old contents are longer than the new text, so a write that only overwrote from the start
    // would leave a tail behind and fail the byte comparison below.
    writeFile(dir.file("Kestrova-Inventory.csv"), "old and longer contents that must go entirely");
    const CSVDocument document(QStringLiteral("id,notes\n1,\"Café\r\n€\""));

    ASSERT_TRUE(document.write(path));

    // The file holds UTF-8 with no byte order mark, and the CR LF inside the quoted field is
    // written as it stands.
    EXPECT_EQ(readFile(dir.file("Kestrova-Inventory.csv")), "id,notes\n1,\"Caf\xc3\xa9\r\n\xe2\x82\xac\"");
    auto read = CSVDocument::read(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->csv(), document.csv());
}

TEST(CSVDocument, ReportsFilesThatCannotBeReadOrWritten)
{
    TempDir dir;
    auto missing = CSVDocument::read(qpath(dir.file("missing.csv")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, Code::fileReadUnknown);
    // A folder path fails with the same fileReadUnknown code as a missing file.
    auto folder = CSVDocument::read(qpath(dir.path()));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code, Code::fileReadUnknown);

    // Saving into a folder that does not exist fails with fileWriteUnknown, and the folder is not
    // created on the way.
    auto written = CSVDocument(QStringLiteral("id")).write(qpath(dir.file("no-such-folder") / "out.csv"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, Code::fileWriteUnknown);
    EXPECT_TRUE(written.error().description().startsWith(QStringLiteral("The file could not be saved.")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("no-such-folder")));

    // A byte that is not UTF-8 makes read fail with the same corrupt-file code that fromBytes
    // gives, so reading from disk applies the same strict decoding.
    writeFile(dir.file("latin1.csv"),
        "id,set_number,notes\n1,1-1,Stra\xdf"
        "e");
    auto latin1 = CSVDocument::read(qpath(dir.file("latin1.csv")));
    ASSERT_FALSE(latin1);
    EXPECT_EQ(latin1.error().code, Code::fileReadCorruptFile);
}

} // namespace
