#!/bin/sh
# Installs with apt-get the Debian packages that the build ("build") or the
# build and every test ("test") need besides g++ and CMake (and, for the
# tests, GoogleTest; for bench_modes, Google Benchmark), leaving alone those
# already installed. apt-get runs as root, or through sudo for any other
# user.
#
#     tools/install-deps.sh build|test
set -eu
case ${1:-} in
  build) want="libcups2-dev libfreetype-dev libfontconfig-dev libcairo2-dev" ;;
  # The tests also run a CUPS server, build the Debian package and check
  # it, also from clones of the commit, make width tables from the fonts
  # and read previews back with poppler's tools.
  test) want="libcups2-dev libfreetype-dev libfontconfig-dev libcairo2-dev cups lintian dpkg-dev git fonts-urw-base35 fonts-liberation2 poppler-utils" ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac
missing=
for p in $want; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q ' installed$' || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
sudo=
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: needs root or sudo to install$missing" >&2; exit 1; }
  sudo=sudo
fi
echo "install-deps: installing$missing" >&2
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
