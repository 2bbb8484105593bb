#!/usr/bin/env bash
# man_page_check.sh MANPAGE DV98: the manual page and "dv98 --help" name the same options.
# Every option the usage text names (--html, -j, --jobs, --, ...) must be described under
# OPTIONS in the manual page, and every option the page's SYNOPSIS or OPTIONS names must be
# in the usage text; every species code the usage lists must be in the page. The page's
# header must carry the version dv98 --version prints, and where groff is installed the page
# must format without a warning.
set -u
page=${1:?usage: man_page_check.sh MANPAGE DV98}
bin=${2:?usage: man_page_check.sh MANPAGE DV98}

# The option names in a text on standard input, one a line, sorted and unique: a long
# option (--name, up to an "=" or a blank), a short one (-x, its letter alone, so -j4 is -j)
# and the end of the options, a "--" of its own. An option starts a word: the hyphens of
# "delta-deciview" or "1st-High" start none.
option_names() {
  grep -oE '(^|[][[:space:]|(,"'\''])(--([][[:space:]|),"'\'']|$)|--[[:alpha:]][[:alnum:]-]*|-[[:alpha:]])' |
    sed -E 's/^[^-]//; s/[^-[:alnum:]]$//' | sort -u
}

# The text of the page's sections named in $1 (a pattern), troff markup taken out: comment
# lines and macro names dropped, font changes removed, \- as -, other escapes as a blank.
section_text() {
  awk -v want="$1" '
    /^\.\\"/ { next }
    /^\.SH/ { name = $0; sub(/^\.SH[ \t]+/, "", name); gsub(/"/, "", name); on = name ~ want; next }
    on { print }' "$page" |
    sed -E 's/^\.[[:alpha:]]+[[:space:]]*//; s/\\f(\(..|\[[^]]*\]|.)//g; s/\\-/-/g;
            s/\\[&%]//g; s/\\\(..|\\e/ /g'
}

bad=0
help=$("$bin" --help) || { echo "dv98 --help failed"; exit 1; }
help_options=$(option_names <<<"$help")
described=$(section_text '^OPTIONS$' | option_names)
named=$(section_text '^(SYNOPSIS|OPTIONS)$' | option_names)
if [ -z "$help_options" ]; then echo "no option found in dv98 --help"; exit 1; fi

while read -r o; do
  grep -qxF -e "$o" <<<"$described" || { echo "dv98 --help names $o, the manual page's OPTIONS do not"; bad=1; }
done <<<"$help_options"
while read -r o; do
  [ -n "$o" ] || continue
  grep -qxF -e "$o" <<<"$help_options" || { echo "the manual page names $o, dv98 --help does not"; bad=1; }
done <<<"$named"

# The species codes, which the usage lists from the program's table of value columns
# ("species ALL/SO4/..."), each named in bold by the page's list of accepted species.
codes=$(grep -oE 'species [A-Z0-9]+(/[A-Z0-9]+)+' <<<"$help" | head -1 | cut -d' ' -f2 | tr '/' ' ')
[ -n "$codes" ] || { echo "no species codes found in dv98 --help"; bad=1; }
for c in $codes; do
  grep -qE "^\.(B|BR|RB) (\( )?$c( |\$)" "$page" || { echo "dv98 --help names the species $c, the manual page does not"; bad=1; }
done

version=$("$bin" --version)
grep -qE "^\.TH DV98 1 \"[^\"]*\" \"$version\"" "$page" ||
  { echo "the manual page's header does not carry the version '$version'"; bad=1; }

if command -v groff >/dev/null 2>&1; then
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || { echo "groff warns of the manual page:"; echo "$warnings"; bad=1; }
fi

[ "$bad" = 0 ] && echo "the manual page and dv98 --help name the same options:" $help_options
exit "$bad"
