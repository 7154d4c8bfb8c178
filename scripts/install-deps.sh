#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when one is missing. Idempotent.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git mold  # mold: the fast linker (CMakeLists.txt)
  libgtest-dev libgmock-dev libbenchmark-dev
  libtinyxml2-dev rapidjson-dev libcurl4-openssl-dev libboost-dev libssl-dev
  libstb-dev libfreetype-dev zlib1g-dev libgif-dev  # libgif: artgen writes the emoticon GIFs
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev fonts-wqy-microhei
  xvfb xdotool  # the windowed host test (tests/driver), skipped without them
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri  # the GL backend (headless on EGL, llvmpipe)
  libchipmunk-dev libsqlite3-dev libsodium-dev libsecret-1-dev libcpp-httplib-dev openssl
  liblitehtml-dev
  default-jdk-headless
)
# `install-deps.sh fuzz` adds what the libFuzzer build (make fuzz) needs: clang and its sanitizer and
# fuzzer runtimes. The ordinary build does not need them.
if [ "${1:-}" = "fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
