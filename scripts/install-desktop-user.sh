#!/usr/bin/env bash
# Registers the built program with the user's desktop: its entry (starting this build) and its
# file types, under ~/.local/share, then refreshes the user's file-type database.
set -euo pipefail
cd "$(dirname "$0")/.."
DATA="${XDG_DATA_HOME:-$HOME/.local/share}"
BINARY="$(pwd)/build/frambly-nixel"
if [ ! -x "$BINARY" ]; then
  echo "Build the program first (bash scripts/run-app.sh)." >&2
  exit 1
fi
mkdir -p "$DATA/applications" "$DATA/mime/packages"
# The entry starts this build by its full path; quoted for paths with spaces.
sed "s|^Exec=frambly-nixel|Exec=\"$BINARY\"|" Resources/Desktop/frambly-nixel.desktop > "$DATA/applications/frambly-nixel.desktop"
cp Resources/Desktop/frambly-nixel.xml "$DATA/mime/packages/frambly-nixel.xml"
update-mime-database "$DATA/mime"
if command -v update-desktop-database >/dev/null; then update-desktop-database "$DATA/applications"; fi
echo "Installed for $(id -un): $DATA/applications/frambly-nixel.desktop"
