#!/usr/bin/env bash
# Installs what building, running and testing need on a fresh Debian 12 or 13 machine (run as root),
# then the npm packages.
#   scripts/setup.sh          install what is missing
#   scripts/setup.sh --list   print the packages this release needs, one a line, and nothing else
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/debian-release.sh

packages=(
  build-essential cmake ninja-build pkg-config git clang clang-format clang-19 libclang-rt-19-dev
  libgnustep-gui-dev googletest
  "${libcxx_packages[@]}"
  libgtk-4-dev libwebkitgtk-6.0-dev libicu-dev nlohmann-json3-dev zlib1g-dev libx11-dev libepoxy-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev
  xvfb openbox xdotool x11-utils x11-xserver-utils wmctrl xclip imagemagick librsvg2-bin icnsutils unrtf
  chromium python3 dpkg-dev psl publicsuffix strace xdg-utils desktop-file-utils libxdamage-dev dbus-daemon
  fonts-dejavu-core lintian devscripts appstream gettext locales
  sway weston wtype python3-gi gir1.2-gtk-4.0
  at-spi2-core gir1.2-atspi-2.0 hunspell-pt-br
  dunst python3-dbusmock dbus-bin openssl
  xdg-desktop-portal xdg-desktop-portal-gtk dconf-service gsettings-desktop-schemas libglib2.0-bin debootstrap
)
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
updated=false
apt_install() {
  $updated || { apt-get update -qq; updated=true; }
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  apt_install "${missing[@]}"
fi
# Node.js from Debian unless the machine has one of its own (say, from another apt source).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "installing: nodejs npm"
  apt_install nodejs npm
fi

# Again when what is installed is not what package.json names (npm ls tells, offline).
if [ -f package-lock.json ] && ! npm ls --silent >/dev/null 2>&1; then
  npm ci --no-audit --no-fund --loglevel=error
fi
