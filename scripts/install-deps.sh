#!/usr/bin/env bash
# Installs the Debian packages Fennick needs to build, test and run; does nothing when all are present.
# With --fuzz also clang and its runtime with libFuzzer, for scripts/fuzz.sh.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools qttranslations5-l10n
  libquazip1-qt5-dev zlib1g-dev
  libmupdf-dev libfreetype-dev libharfbuzz-dev libjpeg-dev libopenjp2-7-dev libjbig2dec0-dev jbig2dec libmujs-dev libgumbo-dev
  asn1c libssl-dev openssl libcurl4-openssl-dev libidn2-dev
  xvfb xauth x11-utils imagemagick poppler-utils libnss3-tools mupdf-tools qpdf softhsm2 opensc fonts-noto-cjk fonts-dejavu-core
  python3 time unzip openbox
)

# clang 14 links libFuzzer from libclang_rt.fuzzer-x86_64.a, which libclang-rt-14-dev holds.
[ "${1:-}" = "--fuzz" ] && packages+=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
