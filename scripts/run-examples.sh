#!/usr/bin/env bash
# Installs what is missing, builds, and checks the example documents against the example schemas:
# first with the command-line checker, printing the Russian result rows of each file and its exit
# status (1 here: the examples hold errors on purpose); then as a host application does, starting
# the component on a private session bus and printing what it answered.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build_dir="${OSTREL_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target ostrel-xmlcheck OstrelXMLViewer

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

echo
echo "== The component on a private session bus, driven as a host does (examples/host_demo.py) =="
cd ..
/usr/bin/python3 examples/host_demo.py "$build_dir" examples/schemes \
  examples/documents/ExampleDeclaration_valid.xml \
  examples/documents/ExampleDeclaration_errors.xml \
  examples/documents/ExampleContainer.xml
