# configure.sh - sourced by tools/dev.sh and the tests/ci stages, from the repository's root.
# configure DIR [cmake options...]: configures DIR once, and afresh whenever the options (or CC,
# CXX) differ from the last time, so that a changed or dropped option is never left in the cache.
configure() {
  local dir=$1; shift
  local stamp="$dir/dev-options.txt"
  local wanted="CC=${CC:-} CXX=${CXX:-} $*"
  if [[ ! -f "$dir/CMakeCache.txt" || "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]]; then
    # Afresh: the cache and the compilers found (the objects stay, and rebuild only when changed).
    rm -rf "$dir/CMakeCache.txt" "$stamp" "$dir"/CMakeFiles/[0-9]*
    cmake -S . -B "$dir" "$@" >/dev/null
    echo "$wanted" > "$stamp"
  fi
}
