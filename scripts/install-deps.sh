#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Quick when all are present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-pdf-dev qt6-multimedia-dev qt6-image-formats-plugins
  libtinyxml2-dev libarchive-dev libplist-dev libplist++-dev
  libxcb1-dev  # whether the X server composes the image-editing window
  libopencv-core-dev libopencv-imgproc-dev
  libhunspell-dev hunspell-en-us
  libgtest-dev libbenchmark-dev
  libmaxflow-dev  # the graph cut benchmark's reference only
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-noto-mono xvfb xauth locales
  desktop-file-utils shared-mime-info
  dbus-daemon
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A German locale lets the tests prove that numbers in files ignore the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null || echo "warning: could not generate de_DE.UTF-8"
  fi
fi
