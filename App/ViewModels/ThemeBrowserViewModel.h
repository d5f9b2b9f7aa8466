#pragma once

#include "Services/Catalog/RebrickableCatalog.h"
#include "ViewModels/ThemeListModel.h"
#include "ViewModels/ViewModelEnvironment.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace Kestrova {

class SidebarViewModel;

// The All Themes browser of one main window: every catalog theme with sets of its own (path, set count,
// first and last year), narrowed by a search text of words and a year, and the choice of a theme, which
// moves the window's sidebar to that theme.
//
// The search text is the window's own: it lives as long as the view model (the window) and is written under
// "themeBrowser.searchText", which a new window starts from; the write waits for a pause in typing (and is
// made at the latest when the view model goes), so a keystroke does not wait for the settings file.
//
// The theme list is loaded on the environment's catalog pool each time the browser is shown (load()) and
// arrives on the GUI thread; without a catalog it stays empty.
//
// GUI thread only; the sidebar view model and the environment's objects must outlive this one.
class ThemeBrowserViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    using FlatThemeResult = RebrickableCatalog::FlatThemeResult;

    // The pause in typing after which the search text is written to the settings.
    static constexpr int searchTextSaveDelayMs = 500;

    // A parsed search text: the last year piece (four characters starting "19" or "20", all digits) and the
    // other pieces lower-cased, in order. Pieces are split at U+0020 only; empty pieces are dropped.
    struct Filter
    {
        std::optional<int> year;
        QStringList words;

        static Filter parse(const QString &searchText);
        // Whether a theme stays: its year range holds the year (ends included), and its lower-cased path holds
        // every word.
        bool matches(const FlatThemeResult &theme, const QString &lowerPath) const;
    };
    // The themes that stay for a search text, in the given order; an empty text keeps all.
    static std::vector<FlatThemeResult> filterThemes(const std::vector<FlatThemeResult> &themes, const QString &text);

    ThemeBrowserViewModel(
        SidebarViewModel &sidebar, const ViewModelEnvironment &environment, QObject *parent = nullptr);
    ~ThemeBrowserViewModel() override;

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    // Writes a search text that still waits for its pause now.
    void saveSearchText();
    bool isLoading() const { return m_loading; }

    // Empties the list and loads it again from the current catalog (each showing of the browser).
    void load();
    // Replaces the full list (the load's answer; tests give their own).
    void setThemes(std::vector<FlatThemeResult> themes);
    const std::vector<FlatThemeResult> &allThemes() const { return m_allThemes; }
    // The themes the search keeps, in catalog order.
    const std::vector<FlatThemeResult> &filteredThemes() const { return m_filtered; }
    // The table of filteredThemes(); owned by the view model.
    ThemeListModel *model() const { return m_model; }

    // Makes the theme of that id (looked up in the full list) the sidebar's selection; an unknown id does
    // nothing.
    void selectTheme(qint64 themeID);

signals:
    void searchTextChanged();
    void isLoadingChanged();
    void themesChanged();

private:
    void applyFilter();

    SidebarViewModel &m_sidebar;
    ViewModelEnvironment m_environment;
    QString m_searchText;
    std::vector<FlatThemeResult> m_allThemes;
    QStringList m_lowerPaths; // of m_allThemes, for the filter
    std::vector<FlatThemeResult> m_filtered;
    ThemeListModel *m_model;
    QTimer *m_saveTimer;
    bool m_searchTextUnsaved = false;
    std::shared_ptr<int> m_loadGeneration;
    bool m_loading = false;
};

} // namespace Kestrova
