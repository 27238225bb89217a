# What both acceptance runs of the finance program share: sourced by a run script with the
# program and the output folder as its first two arguments, which it takes off. It sets up the
# environment the program runs in, sources the window driver and gives the steps on the main
# window and its file that every scenario uses.

DRV_PROGRAM=$(realpath "$1")
DRV_OUT=$(realpath -m "$2")
export QT_QPA_PLATFORM=xcb
# The sanitizer build reports only the project's own leaks.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../packaging/lsan.supp"):print_suppressions=0}
# The file dialog is the toolkit's own on every desktop.
export QT_QPA_PLATFORMTHEME=
# The windows draw without OpenGL. Where the machine has a GL driver, the toolkit's X plugin would
# load it all the same, and the driver keeps memory to the end that the leak check reports.
export QT_XCB_GL_INTEGRATION=none

source "$(dirname "${BASH_SOURCE[0]}")/ovdriver.sh"

# Points of the main window at its form size (pixels from the top left of its inside), for every
# run that clicks it.
ACCOUNT_ROW=(57 101) # the first row of the account list; the next ones follow a row apart
BUDGET_ROW=(57 464)
ROW_HEIGHT=17
TRANSACTIONS_TAB=(535 85)
SUMMARY_TAB=(622 85)
TRANSACTION_ROW=(690 188) # the first transaction below "Balance Carried Over"
BREAKDOWN_COMBO=(656 121)
REPORT_COMBO=(898 121)
CUMULATIVE_BOX=(1013 121)
AGGREGATE_BOX=(1119 121)
DELETE_BUTTON=(104 42)
UNDO_BUTTON=(137 42)
REDO_BUTTON=(172 42)

# The point of a row of a list: its first row's point and the row's number, from 0.
row() { echo "$1" $(($2 + $3 * ROW_HEIGHT)); }

TRANSACTION='Transaction Details'

DEFAULT_TITLE='.*/Documents/OrvalinFinance/finance\.ovf'

default_file() { echo "$DRV_DOCS/OrvalinFinance/finance.ovf"; }

# Waits for the main window on the file and makes it the window the next keys go to.
main_window()
{
    drv_main "${1:-$DEFAULT_TITLE}" && drv_activate
}

# Answers the question box of the title with the key of one of its buttons.
answer()
{
    drv_wait_window "$1" || return 1
    drv_shot "question-$(tr ' ' '_' <<<"$1")"
    drv_keys "$2"
    drv_wait_gone "$1"
}

# Quits with ctrl+q and waits for the process to end.
quit_program()
{
    drv_keys ctrl+q
    drv_wait_exit
}

# Whether the file holds the text; a file with bytes that are no text is searched all the same.
has_text() { grep -qaF -- "$2" "$1" 2>/dev/null; }
lacks_text() { ! has_text "$1" "$2"; }

# Runs the scenarios named after "--", or without names those before it, each ending with the
# program killed if it still runs; answers the run's exit status. A name without a scenario fails.
run_scenarios()
{
    local all=() chosen=()
    while (($#)) && [[ "$1" != -- ]]; do
        all+=("$1")
        shift
    done
    (($#)) && shift
    chosen=("$@")
    ((${#chosen[@]})) || chosen=("${all[@]}")
    drv_begin || return 1
    local name
    for name in "${chosen[@]}"; do
        if declare -F "scenario_$name" >/dev/null; then
            "scenario_$name"
            drv_kill
        else
            drv_fail "there is no scenario \"$name\""
        fi
    done
    drv_end
}
