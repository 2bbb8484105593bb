#!/usr/bin/env bash
# readme_options_check.sh README DV98: the README's table of options and "dv98 --help" name
# the same options. Every option the usage text lists in its options part (the lines from
# "Options" to the first blank line) must be in a row of the README's table, the rows that
# start "| `-", and every option such a row names must be in the usage's options part. "--",
# which ends the options, is named in both texts outside the table, and left out here. Every
# species code the usage lists must be named in the README too.
set -u
readme=${1:?usage: readme_options_check.sh README DV98}
bin=${2:?usage: readme_options_check.sh README DV98}

# The option names in a text on standard input, one a line, sorted and unique: a long option
# (--name, up to an "=" or a blank) or a short one (-x, its letter alone, so -j4 is -j).
option_names() {
  grep -oE '(^|[][[:space:]|(,`"'\''])(--[[:alpha:]][[:alnum:]-]*|-[[:alpha:]])' |
    sed -E 's/^[^-]//' | sort -u
}

help=$("$bin" --help) || { echo "dv98 --help failed"; exit 1; }
help_options=$(awk '/^Options/ { on = 1; next } on && /^$/ { exit } on && /^  -/' <<<"$help" |
  sed -E 's/^(  [^ ]([^ ]| [^ ])*).*/\1/' | option_names)
table_options=$(grep -E '^\| `-' "$readme" | awk -F'|' '{ print $2 }' | option_names)
if [ -z "$help_options" ]; then echo "no option found in the options of dv98 --help"; exit 1; fi

bad=0
while read -r o; do
  grep -qxF -e "$o" <<<"$table_options" || { echo "dv98 --help lists $o, the README's table of options does not"; bad=1; }
done <<<"$help_options"
while read -r o; do
  [ -n "$o" ] || continue
  grep -qxF -e "$o" <<<"$help_options" || { echo "the README's table of options lists $o, dv98 --help does not"; bad=1; }
done <<<"$table_options"
# The species codes the usage lists from the program's table of value columns, each named in
# the README as `CODE`.
codes=$(grep -oE 'species [A-Z0-9]+(/[A-Z0-9]+)+' <<<"$help" | head -1 | cut -d' ' -f2 | tr '/' ' ')
[ -n "$codes" ] || { echo "no species codes found in dv98 --help"; bad=1; }
for c in $codes; do
  grep -qF "\`$c\`" "$readme" || { echo "dv98 --help names the species $c, the README does not"; bad=1; }
done
[ "$bad" = 0 ] && echo "the README's table and dv98 --help list the same options:" $help_options
exit "$bad"
