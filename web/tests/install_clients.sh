#!/bin/sh
# The page tests' browser clients, installed from the committed lock into a
# build folder: install_clients.sh <folder>. No install scripts run and no
# browser is downloaded; a folder that holds this lock's install already is
# left as it is, so that a second run needs no network.
set -eu
src=$(cd "$(dirname "$0")" && pwd)
deps=$1
mkdir -p "$deps"
if [ -f "$deps/node_modules/.installed-lock" ] && cmp -s "$src/package-lock.json" "$deps/node_modules/.installed-lock"; then
  echo "the page tests' clients: installed from this lock already, in $deps"
  exit 0
fi
cp "$src/package.json" "$src/package-lock.json" "$deps/"
cd "$deps"
npm ci --ignore-scripts --no-audit --no-fund --prefer-offline
cp package-lock.json node_modules/.installed-lock
echo "the page tests' clients: installed from the lock, in $deps"
