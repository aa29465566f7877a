#!/usr/bin/env bash
# The bash completion of zqb as bash runs it: commands, options, files and
# the paths of the file named on the line. $1: the folder of the zqb program,
# $2: the completion script, $3: a scratch folder.
set -uo pipefail  # not -e: compopt fails outside a completion
PATH="$1:$PATH"
source "$2"
mkdir -p "$3" && cd "$3"
printf '<config>\n  <server port="1"/>\n  <server port="2"/>\n  <output/>\n</config>\n' > settings.xml
status=0
expect() {
    local wanted=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zqb
    local got="${COMPREPLY[*]}"
    if [ "$got" != "$wanted" ]; then
        echo "completing '$*': '$got', not '$wanted'" >&2
        status=1
    fi
}
expect "rm rm-comment" zqb rm
expect "--all --allow-missing" zqb get --a
expect "settings.xml" zqb get sett
expect 'config/server\[1\] config/server\[2\]' zqb get settings.xml config/s
expect 'config/output' zqb set -o out.xml --diff settings.xml config/o
expect "settings.xml" zqb edit -e 'set config x 1' -f settings.xml sett
expect "" zqb new sett
exit $status
