#pragma once

#include "Services/Exchange/CSVExportImportService.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <optional>

class QFileDialog;

namespace Kestrova {

class CollectionExchangeViewModel;
class MainWindow;

// The collection CSV file exchange of one main window: its dialogs and alerts, bound to a
// CollectionExchangeViewModel that reads, writes and imports. The File menu's Export… command calls
// showExporter(): a save dialog for the text of the window's lists (taken when the dialog opens), proposing
// "Kestrova-Inventory.csv"; its Import… command calls showImporter(): an open dialog for one CSV file, which
// the view model imports. While a dialog is open another command does nothing. While an import runs the
// window stays responsive, shows the busy cursor and its Import… command is disabled (isImporting).
//
// Outcomes are told in one window-modal alert at a time, titled by a key, its message as plain text,
// with one button, "general.ok": the import result ("import.complete.title"), a failed import
// ("import.failed.title") or a failed export ("export.failed.title"). Dismissing an alert in any way
// clears its outcome in the view model.
//
// GUI thread only. A child of the window, which owns it; the view model must outlive it.
class CollectionFileExchange : public QObject
{
    Q_OBJECT

public:
    using ImportResult = CSVExportImportService::ImportResult;

    CollectionFileExchange(MainWindow &window, CollectionExchangeViewModel &viewModel);
    ~CollectionFileExchange() override;

    CollectionExchangeViewModel &viewModel() const { return m_viewModel; }

    // The two commands: the save dialog of an export, the open dialog of an import.
    void showExporter();
    void showImporter();
    const std::optional<ImportResult> &importResult() const;
    const std::optional<QString> &importError() const;
    const std::optional<QString> &exportError() const;

    // The open save or open dialog, or null.
    QFileDialog *fileDialog() const;
    // The alert shown, or null.
    QMessageBox *alert() const { return m_alert; }

    // Starts the import of one file, as the open dialog does; the outcome is shown when the import ends.
    // Nothing happens while an import runs.
    void importCSVFile(const QString &path);
    bool isImporting() const;

    static QString importResultMessage(const ImportResult &result);

signals:
    // An alert came on screen (tests answer it).
    void alertShown(QMessageBox *alert);
    void importingChanged(bool importing);

private:
    QFileDialog *makeDialog(bool save);
    void setImporting(bool importing);
    void showImportOutcome();
    void showExportError();
    void showAlert(QMessageBox::Icon icon, const char *titleKey, const QString &message,
        void (CollectionExchangeViewModel::*dismiss)());

    MainWindow &m_window;
    CollectionExchangeViewModel &m_viewModel;
    QPointer<QFileDialog> m_dialog;
    QPointer<QMessageBox> m_alert;
};

} // namespace Kestrova
