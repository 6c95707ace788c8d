#!/bin/sh
# A random session of a few thousand commands under valgrind's memcheck: no error and
# no memory definitely lost, and the program's normal end.
#   valgrind_session.sh VALGRIND SOAK_SCRIPT TAVRINEL_HEADLESS SUPPRESSIONS
set -u
valgrind=$1 generator=$2 headless=$3 suppressions=$4
script=$(mktemp)
# A runtime directory of its own: no other copy is ever its previous instance.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -f "$script"; rm -rf "$XDG_RUNTIME_DIR"' EXIT
"$generator" 7 3000 --dumps >"$script" || exit 1
"$valgrind" -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  --suppressions="$suppressions" "$headless" "$script" >/dev/null
status=$?
case $status in
  0) echo "valgrind: $(wc -l <"$script") commands, no error, nothing lost" ;;
  1) echo "valgrind found errors (above)" ;;
  *) echo "tavrinel-headless ended with status $status" ;;
esac
exit $status
