#!/usr/bin/env bash
# The project's one style, over the whole tree: the formatting of .clang-format, the naming rule
# of .clang-tidy (its IgnoredRegexp lists are the register of the names the code owes to the
# documented interfaces), and no Hungarian name outside that register. Prints each finding and
# exits 1 when there is one.
#   scripts/check_style.sh [BUILD_DIR]   (a configured build folder with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
jobs=$(nproc)
status=0

mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
if ! clang-format --dry-run --Werror "${sources[@]}" 2>/tmp/ostrel-format.$$; then
  grep -oE '^[^ :]+:[0-9]+' /tmp/ostrel-format.$$ | cut -d: -f1 | sort | uniq -c |
    awk '{ print $2 ": not formatted (" $1 " places)" }'
  echo "formatting: run clang-format -i on the files above" >&2
  status=1
fi
rm -f /tmp/ostrel-format.$$

# Every project source that the build compiles (generated and moc files aside).
mapfile -t units < <(/usr/bin/python3 - "$build_dir" <<'PY'
import json, os, sys
build = os.path.realpath(sys.argv[1])
seen = set()
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(build + os.sep) or path in seen or not path.endswith(".cpp"):
        continue
    seen.add(path)
    print(path)
PY
)
tidy_out=$(mktemp)
printf '%s\n' "${units[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p "$build_dir" --quiet >"$tidy_out" 2>/dev/null || true
# A header is reached through the build's include links: name it by its source path.
findings=$(grep -E ': (warning|error): ' "$tidy_out" | grep -v '_autogen/' | sed -E "s#^$(realpath "$build_dir")/include/[^/]+/##; s#^$(pwd)/##" | sort -u || true)
rm -f "$tidy_out"
if [ -n "$findings" ]; then
  echo "$findings"
  echo "naming: $(echo "$findings" | wc -l) finding(s); a name the documented interfaces mandate goes on the register in .clang-tidy" >&2
  status=1
fi

/usr/bin/python3 scripts/check_names.py || status=1
exit $status
