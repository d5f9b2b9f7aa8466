#pragma once

#include <KestrovaAPI/PricingCapability.h>

#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;

namespace Kestrova {

class PricingProviderRegistry;
class SettingsViewModel;

// The settings window's API keys tab: a description, then one section per provider that the registry
// offers for configuration (its display name as the header), with one field per credential the provider
// declares (masked when the credential is secret, labelled with its display name) bound to the tab's own
// SettingsViewModel, and the provider's capability line. Every time the tab is shown, the stored
// credentials are loaded again. Whether a field's last edit was saved, or why not, is shown under the field;
// why the stored keys could not be read, under the description. Both lines keep their room while empty.
// GUI thread only; the keychain service and the registry must outlive the tab.
class APIKeysSettingsTab : public QWidget
{
    Q_OBJECT

public:
    struct CapabilityItem
    {
        QString textKey; // a string-catalog key
        QString symbol; // a symbol name; empty for the closing text
        friend bool operator==(const CapabilityItem &, const CapabilityItem &) = default;
    };
    // The capability line of a provider, left to right: sold data (or, without it, listings only), bulk,
    // then always the conditions text ("settings.apiKeys.newAndUsed", "...newOnly", "...usedOnly", or an
    // empty key when neither condition is covered).
    static QList<CapabilityItem> capabilityLine(KestrovaAPI::PricingCapability capabilities);

    // Takes ownership of the view model; the fields are those of the providers of `registry`.
    APIKeysSettingsTab(std::unique_ptr<SettingsViewModel> viewModel, const PricingProviderRegistry &registry,
        QWidget *parent = nullptr);
    ~APIKeysSettingsTab() override;

    SettingsViewModel &viewModel() const { return *m_viewModel; }
    // The field of a credential id ("pricing.brickeconomy.api_token"), or null.
    QLineEdit *field(const QString &credentialID) const { return m_fields.value(credentialID); }
    // The capability line's widget of a provider id, or null.
    QWidget *capabilityLineWidget(const QString &providerID) const { return m_lines.value(providerID); }
    // Why the stored keys could not be read (hidden while they could).
    QLabel *loadErrorLabel() const { return m_loadError; }
    // Beside a credential's field: "Saved" once its last edit is in the keychain, or why it is not.
    QLabel *saveStatusLabel(const QString &credentialID) const { return m_statuses.value(credentialID); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCredentials();
    void showLoadError();
    void showSaveState(const QString &credentialID);

    std::unique_ptr<SettingsViewModel> m_viewModel;
    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QLabel *> m_statuses;
    QHash<QString, QWidget *> m_lines;
    QLabel *m_loadError;
};

} // namespace Kestrova
