# bash completion for zqb: commands, their options, file names, and the
# paths of the file being worked on (as zqb ls -R prints them).

_zqb_options() {
    case "$1" in
        get) echo "--all --json -0 --null --allow-missing --help" ;;
        test|cat) echo "--help" ;;
        ls) echo "-R --recursive -d --self --json -0 --null --help" ;;
        list) echo "--json -0 --null --help" ;;
        set|comment|rm-comment) echo "-o -n --dry-run --diff --check --backup --backup= --help" ;;
        add) echo "-o -n --dry-run --diff --check --backup --backup= --text --help" ;;
        rm) echo "-o -n --dry-run --diff --check --backup --backup= --allow-missing --help" ;;
        edit) echo "-e -f -o -n --dry-run --diff --check --backup --backup= --help" ;;
        new) echo "-o --help" ;;
        encrypt) echo "--key-file --value --help" ;;
        decrypt) echo "--key-file --help" ;;
    esac
}

# The paths of the groups of file that begin with prefix, each quoted for
# the shell ([ and ] escaped).
_zqb_paths() {
    local file=$1 prefix=$2 path
    [ -f "$file" ] && [ -r "$file" ] || return
    while IFS= read -r -d '' path; do
        [[ "$path" == "$prefix"* ]] && printf '%q\n' "$path"
    done < <(zqb ls -d -0 -- "$file" 2>/dev/null; zqb ls -R -0 -- "$file" 2>/dev/null)
}

_zqb() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="get test ls list cat set add rm comment rm-comment edit new encrypt decrypt"
    COMPREPLY=()
    if [ "$COMP_CWORD" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
        return
    fi
    local command=${COMP_WORDS[1]}
    case "$prev" in
        -o|-f|--key-file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        -e|--text) return ;;
    esac
    if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_zqb_options "$command")" -- "$cur")
        return
    fi
    # Which argument the word is: options and their arguments do not count.
    local i word position=0 file= ended=
    for ((i = 2; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [ -z "$ended" ]; then
            case "$word" in
                --) ended=1; continue ;;
                -o|-e|-f|--key-file|--text) i=$((i + 1)); continue ;;
                -?*) continue ;;
            esac
        fi
        position=$((position + 1))
        [ "$position" -eq 1 ] && file=$word
    done
    position=$((position + 1))
    case "$command" in
        new|encrypt|decrypt) return ;;
        edit|cat) position=1 ;;
    esac
    if [ "$position" -eq 1 ]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    elif [ "$position" -eq 2 ]; then
        compopt -o nospace 2>/dev/null
        mapfile -t COMPREPLY < <(_zqb_paths "${file/#\~/$HOME}" "$cur")
    fi
}

complete -F _zqb zqb
