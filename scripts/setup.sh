#!/usr/bin/env bash
# Installs what building, running and testing need on a fresh Debian machine (run as root).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format clang-19 libclang-rt-19-dev libgnustep-gui-dev
  clang-16 libc++-16-dev libc++abi-16-dev googletest
  libgtk-4-dev libwebkitgtk-6.0-dev libicu-dev nlohmann-json3-dev zlib1g-dev libx11-dev libepoxy-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev
  xvfb openbox xdotool x11-utils x11-xserver-utils wmctrl xclip imagemagick librsvg2-bin icnsutils unrtf
  chromium python3 dpkg-dev psl publicsuffix strace xdg-utils desktop-file-utils libxdamage-dev dbus-daemon
  fonts-dejavu-core lintian devscripts appstream
  sway weston wtype libwayland-dev wayland-protocols python3-gi gir1.2-gtk-4.0 gir1.2-atspi-2.0 at-spi2-core
  hunspell-pt-br xdg-desktop-portal xdg-desktop-portal-gtk dconf-service gsettings-desktop-schemas libglib2.0-bin
  debootstrap
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
command -v node >/dev/null || { apt-get install -y -qq nodejs npm >/dev/null; }

if [ -f package-lock.json ] && [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
