#!/usr/bin/env bash
# The window's speed as its user sees it: the release program in a real X window under a window
# manager, driven by X input (xdotool), each step timed by the screen watcher from the input to
# the last change on the screen (ov_screenwatch). Run it in an X server:
#   xvfb-run -a -s "-screen 0 1600x1200x24" Finance/bench/realwindow.sh \
#       build-release/Finance/OrvalinFinance build-release/Finance/ov_screenwatch FILE OUT [STEP...]
# FILE is copied for the run (bench_Finance --make-file makes one). Each step prints a line
#   STEP first_ms=… last_ms=… gone_ms=… command_ms=… changes=… poll_ms=… load=…
# with the load average beside it. With FRAMES=1 each step's changes are kept in OUT/frames-STEP
# (ov_screenwatch --frames). Steps: start select expense edit delete undo redo daily save
# quit (all, in this order, by default), and sel0 and sel1 as asked; a step the window cannot take
# is reported and skipped.
# EDIT_ROW and DELETE_ROW give the rows below "Balance Carried Over" that edit and delete take (0
# and 1 by default). Both sides of each must be New: a cleared side cannot be deleted, and keeps
# the date and amount fields disabled, so that the typed amount would change nothing.
set -uo pipefail

bench=$(dirname "$0")
watcher=$(realpath "$2")
file=$(realpath "$3")
set -- "$1" "$4" "${@:5}"
# A step the window cannot take is told of within a minute.
DRV_TIMEOUT=${DRV_TIMEOUT:-60}
source "$bench/../acceptance/financerun.sh"
shift 2
steps=("$@")
((${#steps[@]})) || steps=(start select expense edit delete undo redo daily save quit)

QUIET_MS=${QUIET_MS:-1500}

# The point of the main window on the screen.
screen_point()
{
    local left top
    read -r left top < <(xwininfo -id "$DRV_MAIN" |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
             END { print x, y }')
    echo $((left + $1)) $((top + $2))
}

load() { cut -d' ' -f1 /proc/loadavg; }

# The rows of the status bar at the window's foot. Every 20 s the window's recalculation writes
# "Recalculating...", then "Recalculated" for 100 ms, there, whatever the user does.
STATUS_BAR_ROWS=24

# The regions of a step whose answer is not in the status bar: the screen above and below the
# status bar's rows, which are watched aside and told apart (aside_first_ms, aside_last_ms).
beside_status_bar()
{
    local foot width height
    foot=$(xwininfo -id "$DRV_MAIN" |
        awk '/Absolute upper-left Y/ { y = $NF } /Height/ { h = $NF } END { print y + h }')
    read -r width height < <(xwininfo -root | awk '/Width/ { w = $NF } /Height/ { h = $NF }
                                                 END { print w, h }')
    local top=$((foot - STATUS_BAR_ROWS))
    echo --region "0,0,$width,$top" --aside "0,$top,$width,$STATUS_BAR_ROWS" \
        --region "0,$foot,$width,$((height - foot))"
}

# Times the command as the input of the step: one line of figures.
watch()
{
    local name=$1
    shift
    local figures frames=()
    if [[ -n "${FRAMES:-}" ]]; then
        frames=(--frames "$DRV_OUT/frames-$name")
        mkdir -p "${frames[1]}"
    fi
    figures=$("$watcher" --quiet "$QUIET_MS" "${frames[@]}" "$@")
    drv_log "$name $figures load=$(load)"
}

# Moves the pointer first, so that only the click is timed, not what hovering draws.
timed_click()
{
    local name=$1 x y
    read -r x y < <(screen_point "$2" "$3")
    drv_activate "$DRV_MAIN"
    xdotool mousemove --sync "$x" "$y"
    sleep 0.5
    watch "$name" $(beside_status_bar) --click
}

timed_keys() { watch "$1" $(beside_status_bar) --keys "${*:2}"; }

settle() { sleep "${1:-1}"; }

step_start()
{
    cp "$file" "$DRV_DOCS/OrvalinFinance/finance.ovf"
    local pids="$DRV_ENV/pid"
    # The program's output goes to files: the watcher's, which the step reads, ends with it.
    (cd "$DRV_ENV/work" && watch start --quiet 3000 --background "$pids" -- \
        bash -c 'exec "$0" >"$1" 2>"$2"' "$DRV_PROGRAM" "$DRV_ENV/run.out" "$DRV_ENV/run.err")
    DRV_PID=$(cat "$pids")
    main_window || return 1
    drv_shot started
}

# The first account, the larger one, from the second; the window starts on the first.
step_select()
{
    drv_click $(row "${ACCOUNT_ROW[@]}" 1)
    settle 2
    timed_click select $(row "${ACCOUNT_ROW[@]}" 0)
}

# Clicks on the first and on the second account alone: after select, "sel1 sel0" goes to the
# other account and back.
step_sel0() { timed_click sel0 $(row "${ACCOUNT_ROW[@]}" 0); }
step_sel1() { timed_click sel1 $(row "${ACCOUNT_ROW[@]}" 1); }

step_expense()
{
    drv_keys e
    drv_wait_window "$TRANSACTION" || return 1
    drv_type "Timed expense"
    drv_keys Tab
    drv_type "Timing"
    drv_keys Tab
    drv_type "1-Dec-2026"
    drv_keys Tab
    drv_type "12.34"
    drv_keys Tab Tab
    drv_type B
    settle
    timed_keys expense Return
    drv_wait_gone "$TRANSACTION"
    drv_shot expense
}

step_edit()
{
    drv_click $(row "${TRANSACTION_ROW[@]}" "${EDIT_ROW:-0}")
    settle
    drv_keys shift+e
    drv_wait_window "$TRANSACTION" || return 1
    drv_keys Tab Tab Tab ctrl+a
    drv_type "23.45"
    settle
    timed_keys edit Return
    drv_wait_gone "$TRANSACTION"
    drv_shot edited
}

step_delete()
{
    # A row of a New side: a cleared one cannot be deleted.
    drv_click $(row "${TRANSACTION_ROW[@]}" "${DELETE_ROW:-1}")
    settle
    drv_click "${DELETE_BUTTON[@]}"
    drv_wait_window 'Delete Transaction' || return 1
    settle
    timed_keys delete y
    drv_wait_gone 'Delete Transaction'
    drv_shot deleted
}

step_undo() { timed_click undo "${UNDO_BUTTON[@]}"; }
step_redo() { timed_click redo "${REDO_BUTTON[@]}"; }

step_daily()
{
    drv_click "${SUMMARY_TAB[@]}"
    settle 2
    drv_click "${BREAKDOWN_COMBO[@]}"
    settle
    # The last entry of the combo is Daily.
    timed_keys daily End Return
    drv_shot daily
    drv_click "${TRANSACTIONS_TAB[@]}"
    settle 2
}

# Its answer is the status bar's "Saved".
step_save() { watch save --keys ctrl+s; }

step_quit()
{
    drv_activate "$DRV_MAIN"
    watch quit --gone "$DRV_PID" --keys ctrl+q
    DRV_PID=
}

drv_begin || exit 1
drv_env realwindow
mkdir -p "$DRV_DOCS/OrvalinFinance"
for step in "${steps[@]}"; do
    "step_$step" || drv_log "$step: not taken"
    settle
done
drv_end
