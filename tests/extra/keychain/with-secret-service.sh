#!/bin/sh
# with-secret-service.sh CMD [ARGS...]
# Runs CMD on a private D-Bus session bus with a real, unlocked gnome-keyring Secret
# Service, in throw-away XDG folders: nothing lands in $HOME and nothing outlives the run.
# Works headless. Exit status: CMD's, or 90 when the Secret Service did not come up.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-secret-service.XXXXXX") || exit 90
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/home"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" \
       XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
dbus-run-session -- sh -c '
  # A non-empty password on stdin: with an empty one the daemon asks a prompter (which
  # needs a display) and the "login" collection never appears. --unlock creates and
  # unlocks "login", the default collection; --foreground keeps the daemon our child,
  # so that it is stopped and reaped before the scratch folder goes.
  printf %s "kestrova-ci" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
  keyring=$!
  i=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    i=$((i + 1)); [ $i -le 200 ] || { kill $keyring; wait $keyring; exit 90; }; sleep 0.05
  done
  "$@"; rc=$?
  kill $keyring 2>/dev/null; wait $keyring
  exit $rc' sh "$@"
