#pragma once

#include "Views/Common/KeyboardHandOff.h"

#include <ViewModels/CacheSettingsViewModel.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace Kestrova {

class SettingsViewModel;

// The settings window's cache tab: four sections. The catalog database: its size and build date, the
// status of a running check or build (a progress bar with the service's status line, or a failure in
// red), and either the cancel button (disabled and saying it is stopping once pressed, until the build has
// wound down) or the check and rebuild buttons with the up-to-date line after a check found nothing
// newer. The image cache: its disk usage ("Calculating..." until measured off the GUI thread, each time the
// tab is shown) and a button that clears it. The data folder, opened in the file manager. The data:
// refresh every price (each press starts one more refresh; the button stays enabled and the status line
// follows the latest), export everything to a CSV file, and reset the collection after a confirmation
// (reset, export first, cancel). "Export first" resets nothing; when the export succeeded the confirmation
// comes back, so the reset only ever follows a written export. A failed export or reset is told in an
// alert with its reason.
//
// GUI thread only; the services must outlive the tab.
class CacheSettingsTab : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of the view models; `model` writes the image cache's size into `sizeText`.
    CacheSettingsTab(std::unique_ptr<SettingsViewModel> sizeText, std::unique_ptr<CacheSettingsViewModel> model,
        QString dataFolder, QWidget *parent = nullptr);
    ~CacheSettingsTab() override;

    CacheSettingsViewModel &viewModel() const { return *m_model; }
    SettingsViewModel &settingsViewModel() const { return *m_settings; }

    QLabel *databaseLabel() const { return m_database; }
    QLabel *failureLabel() const { return m_failure; }
    QLabel *statusLabel() const { return m_status; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }
    QWidget *upToDateRow() const { return m_upToDate; }
    // Why the last check failed, or that the last rebuild was cancelled.
    QLabel *catalogNoticeLabel() const { return m_notice; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *rebuildButton() const { return m_rebuild; }
    QLabel *diskUsageLabel() const { return m_diskUsage; }
    QPushButton *clearImagesButton() const { return m_clearImages; }
    QPushButton *showFolderButton() const { return m_showFolder; }
    QPushButton *refreshPricesButton() const { return m_refreshPrices; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *resetButton() const { return m_reset; }
    // What the data section's last action did or is doing (hidden while empty).
    QLabel *dataStatusLabel() const { return m_dataStatus; }

    // The open confirmation, save dialog or alert, or null.
    QMessageBox *resetConfirmation() const { return m_confirmation; }
    QFileDialog *exportDialog() const { return m_exportDialog; }
    QMessageBox *alert() const { return m_alert; }

    // The confirmation's buttons.
    static inline const char *resetChoice = "resetChoice";
    static inline const char *exportFirstChoice = "exportFirstChoice";

signals:
    void alertShown(QMessageBox *alert);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCatalog();
    // Shows the working or the idle page of the catalog section's actions, the keyboard focus kept off the
    // other actions.
    void showActions(QWidget *page);
    void requestReset();
    void exportData(bool thenConfirmReset);
    void showAlert(const QString &title, const QString &message);

    std::unique_ptr<SettingsViewModel> m_settings;
    std::unique_ptr<CacheSettingsViewModel> m_model;
    QString m_dataFolder;
    QLabel *m_database;
    QLabel *m_failure;
    QLabel *m_status;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    QWidget *m_upToDate;
    QLabel *m_notice;
    QStackedWidget *m_actions;
    QWidget *m_working;
    QWidget *m_idle;
    KeyboardHandOff m_actionsKeyboard { nullptr }; // waits on the actions
    QPushButton *m_check;
    QPushButton *m_rebuild;
    QLabel *m_diskUsage;
    QPushButton *m_clearImages;
    QPushButton *m_showFolder;
    QPushButton *m_refreshPrices;
    QPushButton *m_export;
    QPushButton *m_reset;
    QLabel *m_dataStatus;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QFileDialog> m_exportDialog;
    QPointer<QMessageBox> m_alert;
};

} // namespace Kestrova
