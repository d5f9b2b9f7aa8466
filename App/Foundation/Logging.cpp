/*
 * Defines the area categories declared in Logging.h; QtInfoMsg enables info, warning and critical
 * lines by default, so debug lines need a logging rule.
 */
#include "Logging.h"

namespace Kestrova::Logger {

Q_LOGGING_CATEGORY(persistence, "com.kestrova.app.persistence", QtInfoMsg)
Q_LOGGING_CATEGORY(sync, "com.kestrova.app.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(cache, "com.kestrova.app.cache", QtInfoMsg)
Q_LOGGING_CATEGORY(general, "com.kestrova.app.general", QtInfoMsg)
Q_LOGGING_CATEGORY(catalogDB, "com.kestrova.app.catalogDB", QtInfoMsg)
Q_LOGGING_CATEGORY(instructions, "com.kestrova.app.instructions", QtInfoMsg)
Q_LOGGING_CATEGORY(catalog, "com.kestrova.app.catalog", QtInfoMsg)

} // namespace Kestrova::Logger
