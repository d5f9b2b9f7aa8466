/*
 * Checks the application's string catalogue, App/i18n/kestrova_en.ts, against the source. Every
 * qtTrId key found in App's .cpp and .h files must have a non-empty English text. Chosen checklist
 * accessibility keys must carry exact translator comments. Installing the translations must make a
 * key read as its text. sourceRoot finds the checkout, messages parses the .ts XML into one record
 * per id, and idsWithText keeps only the ids that have a text. The two source-tree tests skip when
 * no checkout is found.
 */
#include "ViewTestSupport.h"

#include "QtPrinters.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <filesystem>

using namespace KestrovaTest;

namespace {

// The checkout: the folder above the working folder (the build tree lies inside it) or above this source
// file that holds the application's string catalog.
std::optional<std::filesystem::path> sourceRoot()
{
    namespace fs = std::filesystem;
    // The error_code overloads make a failing filesystem call give an empty or false result
    // instead of throwing, so the search just moves on.
    std::error_code error;
    std::vector<fs::path> starts = { fs::current_path(error) };
    const fs::path thisFile(__FILE__);
    // __FILE__ may be relative to the compiler's working folder. Making it absolute lets
    // parent_path climb all the way to the root.
    starts.push_back(thisFile.is_absolute() ? thisFile : fs::absolute(thisFile, error));
    for (fs::path dir : starts) {
        // Climbs one folder per step. A root's parent is itself (the parent of "/" is "/"), so the
        // check below stops the loop there.
        for (; !dir.empty(); dir = dir.parent_path()) {
            if (fs::is_regular_file(dir / "App" / "i18n" / "kestrova_en.ts", error))
                return dir;
            if (dir == dir.parent_path())
                break;
        }
    }
    return std::nullopt;
}

QString qstr(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// What the .ts file holds of each id: whether it has an English text, and its comment for translators.
struct Message
{
    bool hasText = false;
    QString comment;
};

QHash<QString, Message> messages(const QString &tsFile)
{
    QFile file(tsFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QHash<QString, Message> found;
    QString id;
    // id is set at each <message> start. A later <translation> or <extracomment> is credited to
    // it, while elements met with no id, or inside a message without an id attribute, are skipped.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("message"))
            id = xml.attributes().value(QLatin1String("id")).toString();
        else if (id.isEmpty())
            continue;
        else if (xml.name() == QLatin1String("translation"))
            found[id].hasText = !xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().isEmpty();
        else if (xml.name() == QLatin1String("extracomment"))
            found[id].comment = xml.readElementText().trimmed();
    }
    // A parse error makes atEnd true early, so the loop stops quietly; this expectation is what
    // reports it.
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    return found;
}

// Every id of the .ts file that has an English text.
QSet<QString> idsWithText(const QString &tsFile)
{
    QSet<QString> ids;
    const QHash<QString, Message> all = messages(tsFile);
    for (auto at = all.cbegin(); at != all.cend(); ++at)
        if (at->hasText)
            ids.insert(at.key());
    return ids;
}

// Every string-catalog key the application uses has an English text.
TEST(TranslationsTest, EveryKeyUsedHasAnEnglishText)
{
    const auto root = sourceRoot();
    if (!root)
        GTEST_SKIP() << "the source tree (App/i18n/kestrova_en.ts) is not found above the working folder";
    const QSet<QString> known = idsWithText(qstr(*root / "App" / "i18n" / "kestrova_en.ts"));
    ASSERT_FALSE(known.isEmpty());

    // Captures a key only when a string literal comes straight after "qtTrId(". Keys passed
    // through variables or built at run time are not checked.
    const QRegularExpression call(QStringLiteral(R"(qtTrId\(\s*"([^"]+)\")"));
    QStringList missing;
    int used = 0;
    QDirIterator files(qstr(*root / "App"), { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = call.globalMatch(text); match.hasNext();) {
            const QString key = match.next().captured(1);
            ++used;
            // Each missing key is listed with the name of the file it was found in. A key used in
            // several files appears once per use.
            if (!known.contains(key))
                missing << key + QStringLiteral(" (") + QFileInfo(file.fileName()).fileName() + QLatin1Char(')');
        }
    }
    // Requiring more than 50 matches keeps a broken pattern or a wrong folder from passing with
    // nothing checked.
    EXPECT_GT(used, 50);
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(QLatin1Char('\n')));
}

// The parts checklist's accessibility texts carry their comments for translators.
TEST(TranslationsTest, TheChecklistsAccessibilityKeysTellTranslatorsWhatTheyAre)
{
    const auto root = sourceRoot();
    if (!root)
        GTEST_SKIP() << "the source tree (App/i18n/kestrova_en.ts) is not found above the working folder";
    const QHash<QString, Message> all = messages(qstr(*root / "App" / "i18n" / "kestrova_en.ts"));
    const struct
    {
        const char *key;
        const char *comment;
    } cases[] = {
        { "accessibility.parts.complete", "VoiceOver label for part completion checkmark" },
        { "accessibility.parts.decrement", "VoiceOver label for decrement part count button" },
        { "accessibility.parts.increment", "VoiceOver label for increment part count button" },
        { "accessibility.parts.completion.%lld", "VoiceOver description for parts completion ring percentage" },
        { "accessibility.parts.increment.%@.%@",
            "Tooltip and description of the increment part count button of a line: %1 is the part name, %2 the "
            "colour name" },
        { "accessibility.parts.decrement.%@.%@",
            "Tooltip and description of the decrement part count button of a line: %1 is the part name, %2 the "
            "colour name" },
    };
    // An absent key gives a default Message with an empty comment, so it fails and shows the
    // expected comment.
    for (const auto &c : cases)
        EXPECT_EQ(all.value(QString::fromLatin1(c.key)).comment, QString::fromLatin1(c.comment)) << c.key;
}

// The catalog is compiled by id: a key reads as its English text, not as itself.
TEST(TranslationsTest, TheCompiledCatalogIsLoaded)
{
    // Without a loaded catalogue, qtTrId returns the id itself. So a result that differs from the
    // key proves the compiled file was loaded.
    Kestrova::KestrovaApp::installTranslations();
    EXPECT_EQ(qtTrId("sidebar.allSets"), QStringLiteral("All Sets"));
    // QString::arg only inserts "x" where the text has a %n placeholder, so this shows the English
    // text kept its placeholder.
    EXPECT_EQ(qtTrId("catalog.noResults.description.%@").arg(QStringLiteral("x")).contains(QStringLiteral("x")), true);
    EXPECT_NE(qtTrId("catalogSetup.title"), QStringLiteral("catalogSetup.title"));
}

} // namespace
