#pragma once

#include <QWidget>

class QLineEdit;
class QTableView;

namespace Kestrova {

class PlainLabel;
class ThemeBrowserViewModel;

// The content column while the sidebar shows All Themes: a table of the catalog's themes with sets of
// their own (path, sets, first and last year; the columns do not sort) under a search field that narrows it
// by words and a year. Choosing a row makes that theme the sidebar's selection; the window then shows the
// theme's sets instead of this browser. Tab and Shift+Tab leave the table without choosing a row. Each
// showing starts with no row selected and loads the list anew; the search text is the window's and stays.
//
// GUI thread only; the view model must outlive the view.
class ThemeBrowserView : public QWidget
{
    Q_OBJECT

public:
    explicit ThemeBrowserView(ThemeBrowserViewModel &viewModel, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_searchField; }
    QTableView *table() const { return m_table; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onRowSelected();

    ThemeBrowserViewModel &m_viewModel;
    PlainLabel *m_title;
    QLineEdit *m_searchField;
    QTableView *m_table;
};

} // namespace Kestrova
