#!/usr/bin/env bash
# Installs what is missing, builds the command-line checker and checks the example documents
# against the example schemas, printing the Russian result rows of each file and the checker's
# exit status (1 here: one example holds errors on purpose).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build_dir="${OSTREL_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target ostrel-xmlcheck

cd examples
status=0
"../$build_dir/bin/ostrel-xmlcheck" --schemes schemes \
  documents/ExampleDeclaration_valid.xml \
  documents/ExampleDeclaration_errors.xml \
  documents/ExampleContainer.xml || status=$?
echo
case "$status" in
  0) meaning="no errors" ;;
  1) meaning="errors found, as expected: ExampleDeclaration_errors.xml and the third member of ExampleContainer.xml hold them on purpose" ;;
  2) meaning="some file could not be checked" ;;
  *) meaning="unexpected" ;;
esac
echo "ostrel-xmlcheck exit status: $status ($meaning)"
echo "The same as JSON Lines: $build_dir/bin/ostrel-xmlcheck --schemes examples/schemes --format json examples/documents/*.xml"
