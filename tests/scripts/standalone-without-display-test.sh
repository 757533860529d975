#!/usr/bin/env bash
# The Standalone app started where no X11 display answers (DISPLAY unset or
# empty, or naming a display nobody serves): it must say so on stderr and exit
# with an error status of its own, promptly, instead of dying on a signal.
# Usage: standalone-without-display-test.sh <path to the Standalone binary>
set -uo pipefail

app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "standalone without a display ($1): $2" >&2; failures=$((failures + 1)); }

# Case name, DISPLAY ("unset" to remove it), the display the message must name.
cases=(
  "unset unset :0.0"
  "empty '' :0.0"
  "unserved :987 :987"
)

for row in "${cases[@]}"; do
  eval "set -- $row"
  name=$1 display=$2 named=$3
  number=${named#:}; number=${number%%.*}
  if [ -e "/tmp/.X11-unix/X$number" ]; then
    echo "standalone without a display ($name): skipped, display $named is served here"
    continue
  fi

  if [ "$display" = unset ]; then environment=(env -u DISPLAY); else environment=(env DISPLAY="$display"); fi
  status=0
  # A HOME of its own: should the app start after all, it writes no settings of the user's.
  HOME="$work" timeout 10 "${environment[@]}" "$app" < /dev/null > "$work/$name.out" 2> "$work/$name.err" || status=$?
  err=$(cat "$work/$name.err")

  if [ "$status" = 0 ]; then fail "$name" "exit status 0"
  elif [ "$status" = 124 ]; then fail "$name" "still running after 10 seconds"
  elif [ "$status" -gt 128 ]; then fail "$name" "killed by signal $((status - 128)): $err"; fi
  grep -q "needs an X11 display" <<< "$err" || fail "$name" "no word that an X11 display is needed: $err"
  grep -qF "\"$named\"" <<< "$err" || fail "$name" "the display $named is not named: $err"
done

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "standalone: exits with a message when no X11 display answers"
