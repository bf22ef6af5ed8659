# Debian 12 packages Corvat needs to build, run and test. Sourced by scripts/run, scripts/test and
# scripts/fuzz.
CORVAT_BUILD_PACKAGES="build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  libsimdjson-dev libsqlite3-dev qtkeychain-qt6-dev libicu-dev libxcb1-dev libxcb-keysyms1-dev"
CORVAT_RUN_PACKAGES="dbus-x11 gnome-keyring xdg-utils"
CORVAT_TEST_PACKAGES="libgtest-dev googletest libbenchmark-dev xvfb xauth dbus gnome-keyring xdotool
  trayer openbox sqlite3 openssl imagemagick x11-utils libsecret-tools xclip"
# clang with its libFuzzer and sanitizer runtimes, for the fuzz targets (scripts/fuzz).
CORVAT_FUZZ_PACKAGES="clang libclang-rt-14-dev"

# Installs whatever of the given packages is missing (apt-get; sudo when not root).
corvat_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
