#pragma once

#include <QVariant>
#include <QWidget>

class QLabel;
class QPushButton;

namespace Kestrova {

class AppUpdateService;

// The settings window's about tab: the application's icon, name and version, a caption line, a button
// that asks the updater to check (always enabled, whatever the menu's update item shows), and the two
// outside sources of the application's data. It writes nothing.
// GUI thread only; the updater must outlive the tab.
class AboutSettingsTab : public QWidget
{
    Q_OBJECT

public:
    // The application object's property that holds the build (a text) when the packager gave one; main()
    // sets it from the build's configuration.
    static inline const char *buildProperty = "applicationBuild";

    // "<short version> (<build>)": the short version "1.0" and the build "1" unless each is a non-empty
    // text ("2.1 (45)", "1.0 (1)").
    static QString versionString(const QVariant &shortVersion, const QVariant &build);
    // The running application's: its version and its build property, read at each call.
    static QString versionString();

    explicit AboutSettingsTab(AppUpdateService &updater, QWidget *parent = nullptr);

    QLabel *versionLabel() const { return m_version; }
    QPushButton *checkForUpdatesButton() const { return m_check; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppUpdateService &m_updater;
    QLabel *m_version;
    QPushButton *m_check;
};

} // namespace Kestrova
