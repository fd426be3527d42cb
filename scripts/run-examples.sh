#!/usr/bin/env bash
# Installs what is missing, builds, and starts the component the way a host does: on a private
# session bus, by activation, printing what it answered.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/bin/ostrel-xmlcheck ] && [ -d examples/schemes ]; then
  build/bin/ostrel-xmlcheck --schemes examples/schemes examples/documents/* || true
fi
