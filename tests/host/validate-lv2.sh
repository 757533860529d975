#!/usr/bin/env bash
# Checks the LV2 bundle's Turtle files against the LV2 schemas and that lilv
# describes the plug-in as a host would see it.
#
# JUCE 7.0.5's generator itself produces errors we cannot fix from the
# plug-in: 6 for any plug-in (two doap properties on the plug-in subject,
# extensionData and optionalFeature objects on the UI, the undeclared and
# unlabelled Program state property of the default preset) and one per
# lv2:portProperty it puts on a discrete parameter (our 9 bool, int and
# choice parameters give 14). Anything beyond that baseline fails.
set -euo pipefail
bundle=$(realpath "$1")
uri="$2"
expected_errors=20

schemas=$(find /usr/lib/lv2 -name '*.ttl' -print)
# shellcheck disable=SC2086
report=$(sord_validate $schemas "$bundle"/*.ttl 2>&1 || true)
summary=$(printf '%s\n' "$report" | tail -n 1)
errors=$(printf '%s\n' "$summary" | sed -n 's/^Found \([0-9]*\) errors.*/\1/p')

if [ -z "$errors" ]; then
  echo "sord_validate gave no summary:"; printf '%s\n' "$report"; exit 1
fi
if [ "$errors" -ne "$expected_errors" ]; then
  printf '%s\n' "$report"
  echo "FAIL: $errors errors, expected JUCE's baseline of $expected_errors"; exit 1
fi

unknown=$(printf '%s\n' "$report" | grep '^error:' \
  | grep -v -e 'Subject not in domain <http://lv2plug.in/ns/lv2core#Port>' \
            -e 'Subject not in domain <http://usefulinc.com/ns/doap#Project>' \
            -e 'Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>' \
            -e 'Object not in range <http://lv2plug.in/ns/lv2core#Feature>' \
            -e 'Use of undefined property' \
            -e 'Program> has no label' || true)
if [ -n "$unknown" ]; then
  printf '%s\n' "$report"
  echo "FAIL: errors of a kind JUCE does not produce:"; printf '%s\n' "$unknown"; exit 1
fi

# Matches read here-strings: under pipefail, printf piped into grep -q fails
# whenever grep finds its line and leaves before printf has written the rest.
export LV2_PATH
LV2_PATH=$(dirname "$bundle")
listed=$(lv2ls)
if ! grep -qx "$uri" <<< "$listed"; then
  echo "FAIL: lv2ls does not list $uri (it lists: $listed)"; exit 1
fi

info=$(lv2info "$uri")
for want in "Name:              Dalko" "audio_out_1" "audio_out_2" "atom#AtomPort"; do
  if ! grep -q "$want" <<< "$info"; then
    printf '%s\n' "$info"
    echo "FAIL: lv2info lacks '$want'"; exit 1
  fi
done
# JUCE writes the company e-mail into foaf:mbox as it stands; without one the
# empty <> resolves to the Turtle file itself and hosts show that as the e-mail.
email=$(printf '%s\n' "$info" | sed -n 's/^[[:space:]]*Author Email:[[:space:]]*//p')
if [ "$email" != "mailto:info@pravik.audio" ]; then
  echo "FAIL: lv2info gives the author e-mail as '$email', expected mailto:info@pravik.audio"; exit 1
fi
if grep -q 'audio_in' <<< "$info"; then
  echo "FAIL: the plug-in must have no audio input"; exit 1
fi

echo "LV2 metadata: $errors errors (JUCE's baseline), plug-in listed and described, author e-mail $email"
