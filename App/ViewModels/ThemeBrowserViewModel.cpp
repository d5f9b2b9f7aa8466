/*
 * Keeps the browser's full theme list, a lower-cased path for each theme, and the filtered list
 * that feeds the table model. Each change of the search text parses it into a year and words,
 * filters against the cached paths, and schedules a settings write on a single-shot timer, which
 * the destructor flushes. Loads run on the catalog pool and post their answer back to the
 * application's thread. A counter shared with each task drops the answers of superseded loads.
 */
#include "ThemeBrowserViewModel.h"

#include "Foundation/Settings.h"
#include "SidebarViewModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace Kestrova {

ThemeBrowserViewModel::Filter ThemeBrowserViewModel::Filter::parse(const QString &searchText)
{
    Filter filter;
    for (const QString &piece : searchText.split(QChar(u' '), Qt::SkipEmptyParts)) {
        const bool digits = piece.size() == 4
            && std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // A piece such as "1999" or "2024" becomes the year, and a later such piece replaces an
        // earlier one; "1850" or "199" stays a word.
        if (digits && (piece.startsWith(QLatin1String("19")) || piece.startsWith(QLatin1String("20"))))
            filter.year = piece.toInt();
        else
            filter.words.append(piece.toLower());
    }
    return filter;
}

bool ThemeBrowserViewModel::Filter::matches(const FlatThemeResult &theme, const QString &lowerPath) const
{
    // With the year 2005, a theme spanning 2001 to 2005 stays, and one spanning 2006 to 2010 is
    // dropped.
    if (year && (*year < theme.minYear || *year > theme.maxYear))
        return false;
    for (const QString &word : words)
        if (!lowerPath.contains(word))
            return false;
    return true;
}

std::vector<ThemeBrowserViewModel::FlatThemeResult> ThemeBrowserViewModel::filterThemes(
    const std::vector<FlatThemeResult> &themes, const QString &text)
{
    if (text.isEmpty())
        return themes;
    const Filter filter = Filter::parse(text);
    std::vector<FlatThemeResult> kept;
    for (const FlatThemeResult &theme : themes)
        if (filter.matches(theme, theme.path.toLower()))
            kept.push_back(theme);
    return kept;
}

ThemeBrowserViewModel::ThemeBrowserViewModel(
    SidebarViewModel &sidebar, const ViewModelEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_sidebar(sidebar)
    , m_environment(environment)
    , m_searchText(environment.settings.value(SettingKeys::themeBrowserSearchText))
    , m_model(new ThemeListModel(this))
    , m_saveTimer(new QTimer(this))
    , m_loadGeneration(std::make_shared<int>(0))
{
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(searchTextSaveDelayMs);
    connect(m_saveTimer, &QTimer::timeout, this, &ThemeBrowserViewModel::saveSearchText);
}

ThemeBrowserViewModel::~ThemeBrowserViewModel()
{
    saveSearchText();
}

void ThemeBrowserViewModel::setSearchText(const QString &text)
{
    // Unchanged text neither restarts the save timer nor filters again.
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_searchTextUnsaved = true;
    // Restarting the single-shot timer on each change delays the write until typing pauses for
    // searchTextSaveDelayMs.
    m_saveTimer->start();
    emit searchTextChanged();
    applyFilter();
}

void ThemeBrowserViewModel::saveSearchText()
{
    m_saveTimer->stop();
    // Both the timer and the destructor call this; the flag keeps a second call from writing
    // again.
    if (!m_searchTextUnsaved)
        return;
    m_searchTextUnsaved = false;
    m_environment.settings.setValue(SettingKeys::themeBrowserSearchText, m_searchText);
}

void ThemeBrowserViewModel::load()
{
    setThemes({});
    // Each call bumps the shared counter, so an earlier load that is still running finds its
    // generation stale and its answer is dropped.
    const int generation = ++*m_loadGeneration;
    m_loading = true;
    emit isLoadingChanged();
    QPointer<ThemeBrowserViewModel> self(this);
    // The task captures the provider by value and touches the view model only in the posted
    // lambda.
    m_environment.catalogPool.start([self, generation, catalogProvider = m_environment.catalog] {
        const std::shared_ptr<RebrickableCatalog> catalog = catalogProvider ? catalogProvider() : nullptr;
        std::vector<FlatThemeResult> themes = catalog ? catalog->fetchFlatThemes() : std::vector<FlatThemeResult>();
        // Posting to the application object queues the answer on its thread; the QPointer check
        // covers a view model destroyed meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, themes = std::move(themes)]() mutable {
                if (!self || *self->m_loadGeneration != generation)
                    return;
                self->m_loading = false;
                self->setThemes(std::move(themes));
                emit self->isLoadingChanged();
            },
            Qt::QueuedConnection);
    });
}

void ThemeBrowserViewModel::setThemes(std::vector<FlatThemeResult> themes)
{
    m_allThemes = std::move(themes);
    // Rebuilt index for index with m_allThemes; applyFilter relies on both lists having the same
    // order and size.
    m_lowerPaths.clear();
    m_lowerPaths.reserve(qsizetype(m_allThemes.size()));
    for (const FlatThemeResult &theme : m_allThemes)
        m_lowerPaths.append(theme.path.toLower());
    applyFilter();
    emit themesChanged();
}

void ThemeBrowserViewModel::applyFilter()
{
    if (m_searchText.isEmpty()) {
        m_filtered = m_allThemes;
    } else {
        const Filter filter = Filter::parse(m_searchText);
        m_filtered.clear();
        for (size_t i = 0; i < m_allThemes.size(); ++i)
            if (filter.matches(m_allThemes[i], m_lowerPaths[qsizetype(i)]))
                m_filtered.push_back(m_allThemes[i]);
    }
    m_model->setThemes(m_filtered);
}

void ThemeBrowserViewModel::selectTheme(qint64 themeID)
{
    // The lookup searches the full list, so a theme hidden by the current search can still be
    // selected.
    const auto found = std::find_if(m_allThemes.begin(), m_allThemes.end(),
        [themeID](const FlatThemeResult &theme) { return theme.id == themeID; });
    if (found == m_allThemes.end())
        return;
    m_sidebar.setSelectedItem(SidebarItem::catalogTheme(found->id, found->name));
}

} // namespace Kestrova
