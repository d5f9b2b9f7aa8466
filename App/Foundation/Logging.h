#pragma once

#include <QLoggingCategory>

// One logger per area of the application, category "com.kestrova.app.<area>".
// Each is created once, on first use, by a thread-safe static initialisation
// and lives as long as the process. Levels used: info, debug, error (qCInfo,
// qCDebug, qCCritical). Debug lines are off unless enabled with QT_LOGGING_RULES,
// e.g. "com.kestrova.app.*.debug=true".
namespace Kestrova::Logger {

const QLoggingCategory &persistence();
const QLoggingCategory &sync();
const QLoggingCategory &cache();
const QLoggingCategory &general();
const QLoggingCategory &catalogDB();
const QLoggingCategory &instructions();
const QLoggingCategory &catalog();

} // namespace Kestrova::Logger
