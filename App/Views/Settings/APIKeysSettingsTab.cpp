/*
 * Builds the API keys tab from the registry's providers and keeps it in step with the
 * SettingsViewModel it owns. The constructor records each credential field and its save-status
 * label under the credential id, and each capability line under the provider id. Typed text goes
 * to the view model at once. The view model's signals bring back loaded credentials, the load
 * error and each credential's save state. Showing the tab asks the view model to load the
 * credentials again; the result arrives through providerCredentialsChanged.
 */
#include "APIKeysSettingsTab.h"

#include "Views/Common/FixedLinesLabel.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/SymbolView.h"
#include "Views/Common/ViewStyle.h"

#include <Services/Pricing/PricingProviderRegistry.h>
#include <ViewModels/SettingsViewModel.h>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Kestrova {

using KestrovaAPI::PricingCapability;

namespace {

// The lines a failure or a field's save state may take; they keep this room while empty, so that no field
// moves under the caret as they come and go.
constexpr int loadErrorLines = 2;
constexpr int saveStateLines = 2;

// Turns a catalog key into its translation; an empty key, as in the conditions item when no
// condition is covered, gives empty text.
QString text(const QString &key)
{
    if (key.isEmpty())
        return {};
    return qtTrId(key.toLatin1().constData());
}

// The keys a capability line may show, so that the string catalog has them.
[[maybe_unused]] const char *const lineKeys[] = {
    //% "Sold data"
    QT_TRID_NOOP("settings.apiKeys.soldData"),
    //% "Listings only"
    QT_TRID_NOOP("settings.apiKeys.listingsOnly"),
    //% "Bulk"
    QT_TRID_NOOP("settings.apiKeys.bulk"),
    //% "New and used"
    QT_TRID_NOOP("settings.apiKeys.newAndUsed"),
    //% "New only"
    QT_TRID_NOOP("settings.apiKeys.newOnly"),
    //% "Used only"
    QT_TRID_NOOP("settings.apiKeys.usedOnly"),
};

} // namespace

// For example, soldData, listings and newCondition give [sold data with its check symbol, "new
// only" without a symbol]. Listings are left out because sold data covers them.
QList<APIKeysSettingsTab::CapabilityItem> APIKeysSettingsTab::capabilityLine(PricingCapability capabilities)
{
    QList<CapabilityItem> items;
    const bool sold = capabilities.contains(PricingCapability::soldData);
    if (sold)
        items.append({ QStringLiteral("settings.apiKeys.soldData"), QStringLiteral("checkmark.circle.fill") });
    if (capabilities.contains(PricingCapability::listings) && !sold)
        items.append({ QStringLiteral("settings.apiKeys.listingsOnly"), QStringLiteral("tag") });
    if (capabilities.contains(PricingCapability::bulk))
        items.append({ QStringLiteral("settings.apiKeys.bulk"), QStringLiteral("arrow.down.circle.fill") });
    const bool newSets = capabilities.contains(PricingCapability::newCondition);
    const bool usedSets = capabilities.contains(PricingCapability::usedCondition);
    QString conditions;
    if (newSets && usedSets)
        conditions = QStringLiteral("settings.apiKeys.newAndUsed");
    else if (newSets)
        conditions = QStringLiteral("settings.apiKeys.newOnly");
    else if (usedSets)
        conditions = QStringLiteral("settings.apiKeys.usedOnly");
    // The conditions text is always appended, even with an empty key, so that every line ends in a
    // plain text.
    items.append({ conditions, QString() });
    return items;
}

APIKeysSettingsTab::APIKeysSettingsTab(
    std::unique_ptr<SettingsViewModel> viewModel, const PricingProviderRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("apiKeysSettingsTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin);

    //% "Prices come from the services below. Enter the keys of the services you have an account with; they are kept in
    // the desktop's keychain."
    auto *description = new PlainLabel(qtTrId("settings.apiKeys.description"));
    description->setWordWrap(true);
    description->setFont(ViewStyle::callout());
    ViewStyle::dimText(description);
    layout->addWidget(description);

    // Created hidden; showLoadError() shows it only while the view model reports an error.
    m_loadError = new FixedLinesLabel(loadErrorLines);
    m_loadError->setObjectName(QStringLiteral("loadErrorLabel"));
    ViewStyle::setTextColor(m_loadError, ViewStyle::red());
    m_loadError->hide();
    layout->addWidget(m_loadError);

    // One group box per provider, named "provider." plus its id. The group box and every widget
    // created without a parent are owned through the layouts they are added to.
    for (const KestrovaAPI::PricingProviderInfo &info : registry.availableProviders()) {
        const QString providerID = QString::fromStdString(info.id);
        auto *section = new QGroupBox(QString::fromStdString(info.displayName));
        section->setObjectName(QStringLiteral("provider.") + providerID);
        auto *form = new QFormLayout(section);
        for (const auto &credential : info.credentialKeys) {
            // The credential id is both the field's object name and the key of m_fields and
            // m_statuses, which showSaveState() and showCredentials() look up.
            const QString id = SettingsViewModel::credentialID(providerID, QString::fromStdString(credential.key));
            auto *field = new QLineEdit;
            field->setObjectName(id);
            field->setEchoMode(credential.isSecret ? QLineEdit::Password : QLineEdit::Normal);
            // textEdited fires only on user edits, not on setText(), so filling the fields from
            // the view model does not write the values back.
            connect(field, &QLineEdit::textEdited, this,
                [this, id](const QString &typed) { m_viewModel->setCredential(id, typed); });
            // Below the field, in room of its own: whether its last edit was saved (hidden while there is
            // nothing to tell).
            auto *status = new FixedLinesLabel(saveStateLines);
            status->setObjectName(id + QStringLiteral(".status"));
            status->setFont(ViewStyle::caption());
            status->hide();
            auto *row = new QVBoxLayout;
            row->setSpacing(2);
            row->addWidget(field);
            row->addWidget(status);
            form->addRow(new PlainLabel(QString::fromStdString(credential.displayName)), row);
            m_fields.insert(id, field);
            m_statuses.insert(id, status);
        }
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("capabilities.") + providerID);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(12);
        // Each label carries its catalog key in the "textKey" property. An item with a symbol is
        // wrapped with a 12-pixel symbol in a widget that carries the key too.
        for (const CapabilityItem &item : capabilityLine(info.capabilities)) {
            auto *label = new PlainLabel(text(item.textKey));
            label->setFont(ViewStyle::caption());
            label->setProperty("textKey", item.textKey);
            ViewStyle::dimText(label);
            if (item.symbol.isEmpty()) {
                lineLayout->addWidget(label);
                continue;
            }
            auto *labelled = new QWidget;
            labelled->setProperty("textKey", item.textKey);
            auto *itemLayout = new QHBoxLayout(labelled);
            itemLayout->setContentsMargins(0, 0, 0, 0);
            itemLayout->setSpacing(4);
            itemLayout->addWidget(new SymbolView(item.symbol, 12));
            itemLayout->addWidget(label);
            lineLayout->addWidget(labelled);
        }
        lineLayout->addStretch();
        form->addRow(line);
        m_lines.insert(providerID, line);
        layout->addWidget(section);
    }
    layout->addStretch();

    // The view model emits these, so the tab shows loaded values, load failures and per-field save
    // results.
    connect(
        m_viewModel.get(), &SettingsViewModel::providerCredentialsChanged, this, &APIKeysSettingsTab::showCredentials);
    connect(m_viewModel.get(), &SettingsViewModel::loadErrorChanged, this, &APIKeysSettingsTab::showLoadError);
    connect(m_viewModel.get(), &SettingsViewModel::saveStateChanged, this, &APIKeysSettingsTab::showSaveState);
}

APIKeysSettingsTab::~APIKeysSettingsTab() = default;

void APIKeysSettingsTab::showSaveState(const QString &credentialID)
{
    // Ids with no field in this tab are ignored.
    QLabel *status = m_statuses.value(credentialID);
    if (!status)
        return;
    using Kind = SettingsViewModel::SaveState::Kind;
    const SettingsViewModel::SaveState state = m_viewModel->saveState(credentialID);
    QString text;
    QColor color = ViewStyle::secondaryText(status->palette());
    // Any other state kind leaves the text empty, which hides the label and uses the secondary
    // text colour.
    if (state.kind == Kind::saved) {
        //% "Saved"
        text = qtTrId("settings.apiKeys.saved");
    } else if (state.kind == Kind::failed) {
        //% "Not saved: %1"
        text = qtTrId("settings.apiKeys.notSaved").arg(state.error);
        color = ViewStyle::red();
    }
    status->setText(text);
    status->setVisible(!text.isEmpty());
    // The full error also goes into the tooltip, since the label is limited to two lines.
    status->setToolTip(state.kind == Kind::failed ? state.error : QString());
    ViewStyle::setTextColor(status, color);
}

void APIKeysSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loads again on every show; the values arrive later through providerCredentialsChanged.
    m_viewModel->loadCredentials();
}

void APIKeysSettingsTab::showCredentials()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QString value = m_viewModel->credential(it.key());
        // setText() is called only when the value differs, because it resets the caret and clears
        // the undo history of a field the user may be typing in.
        if (it.value()->text() != value)
            it.value()->setText(value);
    }
}

void APIKeysSettingsTab::showLoadError()
{
    const QString error = m_viewModel->loadError();
    //% "The saved keys could not be read: %1"
    m_loadError->setText(error.isEmpty() ? QString() : qtTrId("settings.apiKeys.loadFailed").arg(error));
    // An empty error clears and hides the label.
    m_loadError->setVisible(!error.isEmpty());
}

} // namespace Kestrova
