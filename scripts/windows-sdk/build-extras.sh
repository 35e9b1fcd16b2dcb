#!/usr/bin/env bash
# Adds to a Windows SDK made by build-base.sh what the project needs beyond it: Qt Test (the test
# programs) and Qt's PostgreSQL driver (the database stand-in), both built from Debian's qtbase
# source of the same release against the SDK, and cpp-httplib's single header (the tests' HTTP
# servers; Debian's package holds a header for its Linux library only).
# Usage: build-extras.sh SDK_FOLDER   (SDK_FOLDER holds prefix/ and mingw-w64-x86_64.cmake)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sdk=$(cd "$1" && pwd)
work=$sdk/extras-build
jobs=${JOBS:-$(nproc)}
rm -rf "$work"
mkdir -p "$work"

# apt-get source needs a deb-src entry for the archive the machine already uses.
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    awk '/^Types: deb$/ {on=1; print "Types: deb-src"; next} on && /^$/ {exit} on' \
        /etc/apt/sources.list.d/debian.sources >/etc/apt/sources.list.d/debian-src.sources
    apt-get update -q
fi
# The host Qt's version must be the sources' (its moc and its generated Qt Test headers are used).
version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
(cd "$work" && apt-get source --download-only "qt6-base=$version")
tar -xJf "$work"/qt6-base_*.orig.tar.xz -C "$work" --wildcards \
    '*/src/testlib/*' '*/src/plugins/sqldrivers/psql/*'
qt_source=$(echo "$work"/qtbase-everywhere-src-*)

configure=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$sdk/mingw-w64-x86_64.cmake"
    -DCMAKE_PREFIX_PATH="$sdk/prefix" -DCMAKE_INSTALL_PREFIX="$sdk/prefix" -DQT_HOST_PATH=/usr
    -DQT_SOURCE="$qt_source")
cmake -S "$here/testlib" -B "$work/testlib" "${configure[@]}" \
    -DHOST_QTTEST=/usr/include/x86_64-linux-gnu/qt6/QtTest
cmake --build "$work/testlib" --parallel "$jobs"
cmake --install "$work/testlib"
# The driver reads the client library's version from pg_config.h, which the SDK's libpq step
# leaves out (it describes the server build); these are the only values it uses.
pq_version=$(sed -n 's/^Version: //p' "$sdk/prefix/lib/pkgconfig/libpq.pc")
mkdir -p "$work/pq-include"
printf '#define PG_VERSION "%s"\n#define PG_MAJORVERSION "%s"\n#define PG_VERSION_NUM %d\n' \
    "$pq_version" "${pq_version%%.*}" "$(( ${pq_version%%.*} * 10000 + ${pq_version#*.} ))" \
    >"$work/pq-include/pg_config.h"
cmake -S "$here/qpsql" -B "$work/qpsql" "${configure[@]}" -DPQ_CONFIG_INCLUDE="$work/pq-include"
cmake --build "$work/qpsql" --parallel "$jobs"
cmake --install "$work/qpsql"

(cd "$work" && apt-get source cpp-httplib)
install -m 644 "$work"/cpp-httplib-*/httplib.h "$sdk/prefix/include/httplib.h"
rm -rf "$work"
