/*
 * Builds the About tab: icon, name, version line, caption, an update-check button, and a grid of
 * data sources. versionString() forms "short (build)" from the update service's current version
 * and an application property, substituting "1.0" and "1" for values that are missing, empty or
 * not strings. The version label is filled in the constructor and refilled on every show. The tab
 * holds a reference to the update service, so that service must outlive it.
 */
#include "AboutSettingsTab.h"

#include "Services/Update/AppUpdateService.h"
#include "Views/Common/PlainLabel.h"
#include "Views/Common/ViewStyle.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Kestrova {

namespace {

QString textOr(const QVariant &value, const QString &fallback)
{
    // Only a value whose type is QString is used; an integer build number, for example, falls
    // back.
    if (value.typeId() != QMetaType::QString)
        return fallback;
    const QString text = value.toString();
    return text.isEmpty() ? fallback : text;
}

void dim(QWidget *widget, bool faint = false)
{
    QColor color = ViewStyle::secondaryText(widget->palette());
    // A faint text keeps 70% of the secondary colour's opacity.
    if (faint)
        color.setAlphaF(color.alphaF() * 0.7);
    ViewStyle::setTextColor(widget, color);
}

} // namespace

QString AboutSettingsTab::versionString(const QVariant &shortVersion, const QVariant &build)
{
    // For example, ("2.3", an empty variant) gives "2.3 (1)".
    return textOr(shortVersion, QStringLiteral("1.0")) + QStringLiteral(" (") + textOr(build, QStringLiteral("1"))
        + QLatin1Char(')');
}

QString AboutSettingsTab::versionString()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application instance the build falls back to "1".
    return versionString(QVariant(AppUpdateService::currentVersion()), app ? app->property(buildProperty) : QVariant());
}

AboutSettingsTab::AboutSettingsTab(AppUpdateService &updater, QWidget *parent)
    : QWidget(parent)
    , m_updater(updater)
{
    setObjectName(QStringLiteral("aboutSettingsTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(
        ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin, ViewStyle::standardMargin);

    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setPixmap(ViewStyle::applicationIcon().pixmap(64, 64));
    icon->setFixedSize(64, 64);
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    //% "Kestrova"
    auto *name = new PlainLabel(qtTrId("app.title"));
    QFont titleFont = ViewStyle::title();
    titleFont.setBold(true);
    name->setFont(titleFont);
    layout->addWidget(name, 0, Qt::AlignHCenter);

    m_version = new PlainLabel;
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_version->setFont(ViewStyle::callout());
    dim(m_version);
    layout->addWidget(m_version, 0, Qt::AlignHCenter);

    //% "A home for your LEGO collection."
    auto *caption = new PlainLabel(qtTrId("settings.about.copyright"));
    caption->setFont(ViewStyle::caption());
    dim(caption, true);
    layout->addWidget(caption, 0, Qt::AlignHCenter);

    m_check = new QPushButton(qtTrId("settings.about.checkForUpdates"));
    m_check->setObjectName(QStringLiteral("checkForUpdatesButton"));
    // The button only asks the update service to check; the result is not shown in this tab.
    connect(m_check, &QPushButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    layout->addWidget(m_check, 0, Qt::AlignHCenter);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedWidth(300);
    layout->addWidget(divider, 0, Qt::AlignHCenter);

    auto *sources = new QWidget;
    sources->setObjectName(QStringLiteral("dataSources"));
    sources->setFixedWidth(300);
    auto *grid = new QGridLayout(sources);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(12);
    grid->setHorizontalSpacing(8);
    //% "Data Sources"
    auto *heading = new PlainLabel(qtTrId("settings.about.dataSources"));
    heading->setFont(ViewStyle::headline());
    grid->addWidget(heading, 0, 0, 1, 2);
    // Each row is a source name and its description. The first name is not translated.
    const QString rows[][2] = {
        //% "The catalogue of sets, parts and colours."
        { QStringLiteral("Rebrickable"), qtTrId("settings.about.source.rebrickable") },
        //% "LEGO"
        //% "Building-instruction booklets."
        { qtTrId("settings.about.source.lego.name"), qtTrId("settings.about.source.lego") },
    };
    int row = 1;
    // Rows start at 1 because the heading spans both columns of row 0.
    for (const auto &source : rows) {
        auto *sourceName = new PlainLabel(source[0]);
        QFont bold = ViewStyle::body();
        bold.setBold(true);
        sourceName->setFont(bold);
        // The name column is fixed at 100 pixels, so a description wraps within the rest of the
        // 300-pixel grid, less the 8-pixel spacing.
        sourceName->setFixedWidth(100);
        sourceName->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        auto *description = new PlainLabel(source[1]);
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignLeading | Qt::AlignTop);
        dim(description);
        grid->addWidget(sourceName, row, 0, Qt::AlignTop);
        grid->addWidget(description, row, 1, Qt::AlignTop);
        ++row;
    }
    // Centred between stretches rather than by an alignment, so that the layout gives the wrapped
    // descriptions the height their width needs.
    auto *centred = new QHBoxLayout;
    centred->addStretch();
    centred->addWidget(sources);
    centred->addStretch();
    layout->addLayout(centred);
    layout->addStretch();
    m_version->setText(qtTrId("settings.about.version.%@").arg(versionString()));
}

void AboutSettingsTab::showEvent(QShowEvent *event)
{
    // Read afresh each time the tab is drawn.
    //% "Version %1"
    m_version->setText(qtTrId("settings.about.version.%@").arg(versionString()));
    QWidget::showEvent(event);
}

} // namespace Kestrova
