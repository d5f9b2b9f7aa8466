#pragma once

#include "Ostrande/Error.h"

#include <KestrovaCore/Expected.h>

namespace Ostrande {

// A value or an Error: the project's one result type with the module's error.
//
//   Result<SQLiteStatement> r = connection.prepare(sql);
//   if (!r)
//       return r.error();
//   r->step();
template <typename T> using Result = KestrovaCore::Expected<T, Error>;

} // namespace Ostrande
