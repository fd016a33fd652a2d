#!/usr/bin/env bash
# check-runpath.sh BUILD_DIR CMAKE: every binary of the build, and every one that
# `cmake --install` puts into a fresh prefix, must find its libraries without the working
# directory's help: no RUNPATH or RPATH entry may be empty (the dynamic loader reads that as the
# current directory) or relative; absolute entries and ones anchored at $ORIGIN pass.
set -uo pipefail
build_dir="$1"
cmake_command="$2"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
if ! "$cmake_command" --install "$build_dir" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"
  rm -f "$prefix.log"
  echo "FAIL: the install did not run"
  exit 1
fi
rm -f "$prefix.log"

# Executables and shared objects (ELF types EXEC and DYN), object files and archives left out.
is_linked_elf() {
  [ "$(head -c 4 "$1" 2>/dev/null | od -An -c | tr -d ' ')" = "177ELF" ] || return 1
  readelf -h "$1" 2>/dev/null | grep -Eq 'Type:[[:space:]]+(EXEC|DYN)'
}

checked=0
bad=0
check_tree() {
  local file entry paths wrong
  while IFS= read -r -d '' file; do
    is_linked_elf "$file" || continue
    checked=$((checked + 1))
    while IFS= read -r paths; do
      wrong=""
      # Split on ":" keeping empty entries, also a leading or trailing one.
      while IFS= read -r entry; do
        case "$entry" in
          /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
          *) wrong="$wrong '$entry'" ;;
        esac
      done < <(printf '%s\n' "$paths" | tr ':' '\n')
      if [ -n "$wrong" ]; then
        echo "FAIL: $file: search path [$paths] has the entries$wrong"
        bad=$((bad + 1))
      fi
    done < <(readelf -d "$file" 2>/dev/null |
      sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
  done < <(find "$1" -path '*/CMakeFiles' -prune -o -type f -print0)
}
check_tree "$build_dir"
check_tree "$prefix"

[ -e "$prefix/bin/ozkaldra" ] || { echo "FAIL: the install holds no bin/ozkaldra"; exit 1; }
[ "$checked" -gt 0 ] || { echo "FAIL: no binary was found"; exit 1; }
[ "$bad" -eq 0 ] || exit 1
echo "PASS: $checked binaries"
