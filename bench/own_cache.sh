# Sourced by the benchmarks' scripts: the user's cache of the bench's own.
#
# The program remembers its system font and the font's rendered glyphs between runs in
# $XDG_CACHE_HOME/tavrinel/, and a program built otherwise (a test build run beside the
# bench) finds another's files stale and renders afresh, rewriting them: samples taken
# while anything else runs would mix such starts with those of a warm cache. So every
# benchmark runs with a cache of its own, made once here (or handed down by bench/report)
# and warmed by one start before any sample, as a user's cache is after the program's
# first start. bench_cache_cleanup removes it, where this script made it.
if [ -z "${TAVRINEL_BENCH_CACHE:-}" ]; then
  TAVRINEL_BENCH_CACHE=$(mktemp -d)
  bench_cache_made=yes
else
  bench_cache_made=""
fi
chmod 700 "$TAVRINEL_BENCH_CACHE"
export TAVRINEL_BENCH_CACHE XDG_CACHE_HOME="$TAVRINEL_BENCH_CACHE"
bench_cache_cleanup() { [ -n "$bench_cache_made" ] && rm -rf "$TAVRINEL_BENCH_CACHE"; return 0; }
