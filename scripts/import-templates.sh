#!/usr/bin/env bash
# Makes a templates folder for the graphical view from an album's folder of XSLT print forms.
#   scripts/import-templates.sh ALBUM_XSLT_DIR TEMPLATES_DIR
# Each form "<code>E_<root element>.xslt" (for instance 1006107E_ESADout_CU.xslt) becomes the
# template "<root element>.html"; the viewer picks a document's template by its root element.
# Files of other names are passed over. When two forms are for the same root element the one
# of the highest code is kept. TEMPLATES.CSS is written when the folder has none: the album's
# forms carry their styles inline, so it holds only the print rules (the viewer links each
# rendered page to it). Each file is replaced
# atomically. Prints one line per template made; exits 1 when no form was found.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 ALBUM_XSLT_DIR TEMPLATES_DIR" >&2
  exit 2
fi
source_dir=$1
target_dir=$2
if [ ! -d "$source_dir" ]; then
  echo "$source_dir: no such folder" >&2
  exit 2
fi
mkdir -p -- "$target_dir"

declare -A chosen=()
declare -A chosen_code=()
shopt -s nullglob nocaseglob
for form in "$source_dir"/*.xslt "$source_dir"/*.xsl; do
  name=$(basename -- "$form")
  if [[ ! "$name" =~ ^([0-9]+)E_([A-Za-z_][A-Za-z0-9_.-]*)\.[Xx][Ss][Ll][Tt]?$ ]]; then
    continue
  fi
  code=${BASH_REMATCH[1]}
  root=${BASH_REMATCH[2]}
  if [ -n "${chosen[$root]:-}" ] && [ "$((10#$code))" -le "$((10#${chosen_code[$root]}))" ]; then
    continue
  fi
  chosen[$root]=$form
  chosen_code[$root]=$code
done
shopt -u nullglob nocaseglob

if [ ${#chosen[@]} -eq 0 ]; then
  echo "$source_dir: no print form named <code>E_<root element>.xslt" >&2
  exit 1
fi

# Copies $1 to $2 through a temporary file beside $2.
install_file() {
  local tmp
  tmp=$(mktemp -- "$2.XXXXXX")
  if ! cp -- "$1" "$tmp" || ! chmod 0644 -- "$tmp" || ! mv -f -- "$tmp" "$2"; then
    rm -f -- "$tmp"
    return 1
  fi
}

for root in $(printf '%s\n' "${!chosen[@]}" | LC_ALL=C sort); do
  install_file "${chosen[$root]}" "$target_dir/$root.html"
  echo "$root.html <- $(basename -- "${chosen[$root]}")"
done

if [ ! -e "$target_dir/TEMPLATES.CSS" ]; then
  css=$(mktemp)
  cat >"$css" <<'CSS'
/* Print rules for the album's forms, which carry their own styles. Each sheet is printed on
   a page of its own in its own orientation (div.page on A4 portrait, the wide div.page_album on
   A4 landscape), at its own width, without the grey screen background and the frame drawn
   around it on screen. */
@page { size: A4 portrait; margin: 0; }
@page album { size: A4 landscape; margin: 0; }
@media print {
  html, body { background: white !important; margin: 0 !important; }
  div.page, div.page_album {
    margin: 0 !important; border: none !important; box-sizing: border-box;
    break-before: page;
  }
  div.page { width: 210mm !important; padding: 8mm 10mm !important; }
  div.page.nobreak, body > div.page:first-child { break-before: auto; }
  div.page_album { page: album; width: 297mm !important; padding: 8mm 10mm !important; }
}
CSS
  install_file "$css" "$target_dir/TEMPLATES.CSS"
  rm -f -- "$css"
  echo "TEMPLATES.CSS"
fi
