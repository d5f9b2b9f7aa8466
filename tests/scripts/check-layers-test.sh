#!/bin/sh
# check-layers-test.sh CHECK_LAYERS
# Runs scripts/check-layers over a small fixture tree, one case at a time: the case's file with its one
# #include is added to a tree of empty headers of every layer, and the check must pass, or fail naming the
# case's file and line with the expected words. Needs KESTROVA_QT_HEADERS (or qmake6) like the check.
set -u
check=$1
failures=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-layers.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

# case FILE INCLUDE EXPECTED: EXPECTED is "pass" or words the failure report must hold.
case_() {
  file=$1 include=$2 expected=$3
  tree="$scratch/tree"
  rm -rf "$tree"
  for header in App/Foundation/Settings.h App/Store/Context.h App/Store/Container.h App/Store/ObjectID.h \
    App/Services/Catalog/CatalogService.h App/ViewModels/Formatters.h App/Views/Common/ViewStyle.h \
    App/KestrovaApp.h Core/KestrovaCore/Expected.h; do
    mkdir -p "$tree/$(dirname "$header")"
    echo '#pragma once' > "$tree/$header"
  done
  mkdir -p "$tree/$(dirname "$file")"
  printf '#pragma once\n\n%s\n' "$include" > "$tree/$file"
  report=$("$check" "$tree" 2>&1)
  status=$?
  if [ "$expected" = pass ]; then
    [ $status -eq 0 ] && return
    echo "FAIL: $file with '$include' should pass; check-layers said: $report"
  else
    [ $status -eq 1 ] && printf '%s' "$report" | grep -qF "$file:3: " && printf '%s' "$report" | grep -qF "$expected" &&
      return
    echo "FAIL: $file with '$include' should fail with '$expected'; check-layers exited $status: $report"
  fi
  failures=$((failures + 1))
}

# A relative include counts as the layer it reaches.
case_ App/Services/Catalog/Importer.cpp '#include "../../ViewModels/Formatters.h"' \
  'includes App/ViewModels/Formatters.h from a layer above it'
case_ App/Services/Catalog/Importer.cpp '#include "./../../Views/Common/ViewStyle.h"' \
  'includes App/Views/Common/ViewStyle.h from a layer above it'
case_ App/Foundation/Paths.h '#include "../Store/ObjectID.h"' 'includes App/Store/ObjectID.h from a layer above it'
case_ App/Views/Common/Button.h '#include "../../KestrovaApp.h"' 'includes App/KestrovaApp.h from a layer above it'
case_ Core/KestrovaCore/Codec.h '#include "../../App/Foundation/Settings.h"' \
  'Core includes App/Foundation/Settings.h from the application'
case_ App/Services/Catalog/Importer.cpp '#include <ViewModels/Formatters.h>' 'from a layer above it'
# Relative includes of the same or a lower layer.
case_ App/Services/Catalog/Importer.cpp '#include "CatalogService.h"' pass
case_ App/Services/Catalog/Importer.cpp '#include "../../Store/ObjectID.h"' pass
case_ App/ViewModels/ListModel.h '#include "../Store/Context.h"' pass
case_ App/KestrovaApp.cpp '#include "Views/Common/ViewStyle.h"' pass
# A relative name that opens nothing of ours (a system header) is no layer.
case_ App/Services/Catalog/Importer.cpp '#include "../../../ViewModels/Formatters.h"' pass
# Views reach the store through their view models.
case_ App/Views/Main/Window.cpp '#include <Store/Context.h>' 'a view includes App/Store/Context.h'
case_ App/Views/Main/Window.cpp '#include "Store/Container.h"' 'a view includes App/Store/Container.h'
case_ App/Views/Main/Window.cpp '#include "../../Store/Container.h"' 'a view includes App/Store/Container.h'
case_ App/Views/Main/Window.cpp '#include <Store/ObjectID.h>' pass
# Nor do they name the store's Context, but the one place that makes a window's view models.
case_ App/Views/SetList/List.h 'class Context;' "a view names the store's Context"
case_ App/Views/SetList/List.cpp 'List::List(Kestrova::Context &context) : m_context(context) {}' \
  "a view names the store's Context"
case_ App/Views/Main/Window.h '    Context *m_store = nullptr;' "a view names the store's Context"
case_ App/Views/Main/MainWindowModels.h 'class Context;' pass
case_ App/ViewModels/ListModel.h 'class Context;' pass
case_ App/Views/Main/Window.cpp 'action->setShortcutContext(Qt::WindowShortcut); // the Context menu of the window' pass
case_ App/Views/Main/Window.cpp 'void bind(ViewContext &viewContext, ContextMenu *menu);' pass
case_ App/Views/Main/Window.h ' * the Context of the window' pass

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
