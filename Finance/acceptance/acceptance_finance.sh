#!/usr/bin/env bash
# The finance program's acceptance run in a real X window: starting it in its several ways,
# keeping a file across saves, quits, kills and restarts, and the questions on the way, each
# answered as a user would. Run it in an X server:
#   xvfb-run -a -s "-screen 0 1600x1200x24" Finance/acceptance/acceptance_finance.sh \
#       build/Finance/OrvalinFinance /tmp/shots [scenario...]
# With scenario names only those run. It answers 0 when every check passed; the screenshots,
# numbered in the order taken, and each run's output stay in the given folder.
set -uo pipefail

source "$(dirname "$0")/financerun.sh"
shift 2

# Menu entries by their keys: the menus with a mnemonic, then the entry's.
new_account()
{
    drv_keys alt+a c
    drv_wait_window 'Edit Account' || return 1
    drv_shot account-dialog
    drv_type "$1"
    drv_keys ctrl+Return
    drv_wait_gone 'Edit Account'
}

new_budget()
{
    drv_keys alt+b c
    drv_wait_window 'Edit Budget' || return 1
    drv_shot budget-dialog
    drv_type "$1"
    drv_keys ctrl+Return
    drv_wait_gone 'Edit Budget'
}


scenario_cli()
{
    drv_env cli
    drv_run --help
    drv_check "--help exits 0" test "$DRV_STATUS" = 0
    drv_check "--help names the finance file" grep -q finance <<<"$DRV_STDOUT"
    drv_run --version
    drv_check "--version exits 0" test "$DRV_STATUS" = 0
    drv_check "--version tells the release" grep -q '1\.0' <<<"$DRV_STDOUT"
    drv_check "neither made a file" drv_missing "$DRV_DOCS"
    # An unknown option is shown with the help, and the program ends without a file.
    drv_start --bogus
    answer Warning Return
    drv_wait_exit
    drv_check "an unknown option exits non-zero" test "$DRV_STATUS" -gt 0
    drv_check "and makes no file" drv_missing "$DRV_DOCS"
    drv_log "exit status after an unknown option: $DRV_STATUS"
}

scenario_noargs()
{
    drv_env noargs
    drv_start
    main_window || return
    drv_shot started
    local file
    file=$(default_file)
    drv_check "the default file is made" drv_is_database "$file"
    drv_check "the title names it" test "$(drv_title)" = "$file"
    # File > Close in the only window keeps the window without a file.
    drv_keys ctrl+w
    main_window 'OrvalinFinance' || return
    drv_shot closed-file
    # Data commands do nothing there, and nothing ends the program.
    drv_keys alt+a c
    drv_keys Escape
    drv_keys ctrl+s shift+e Delete shift+c shift+u shift+y shift+m shift+v shift+r ctrl+b ctrl+f
    drv_keys alt+t i Escape alt+t e Escape
    drv_shot no-file-commands
    drv_check "no dialog came up" drv_gone 'Edit Account'
    drv_check "the program still runs" drv_alive
    quit_program
    drv_check "quit exits 0" test "$DRV_STATUS" = 0
}

scenario_named()
{
    drv_env named
    # A file named relative to the working folder: asked for, made, and then opened as it is.
    local file="$DRV_ENV/work/house.ovf"
    drv_start house.ovf
    answer 'Create File' y
    main_window '(.*/)?house\.ovf' || return
    drv_shot created
    drv_check "the named file is made" drv_is_database "$file"
    drv_check "the title names it in full" test "$(drv_title)" = "$file"
    quit_program
    drv_start house.ovf
    main_window '(.*/)?house\.ovf' || return
    drv_shot reopened
    drv_check "no default file" drv_missing "$(default_file)"
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
    # Started again from elsewhere, without a name: the recent file, wherever the start is.
    mkdir -p "$DRV_ENV/elsewhere"
    DRV_WORK="$DRV_ENV/elsewhere" drv_start
    main_window '(.*/)?house\.ovf|Create File' || return
    drv_shot recent-from-elsewhere
    drv_check "the recent file is opened from another folder" test "$(drv_title)" = "$file"
    drv_kill
}

scenario_missing()
{
    drv_env missing
    # "&Quit": the program ends at once, with nothing made.
    drv_start gone.ovf
    answer 'Create File' q
    drv_wait_exit
    drv_check "Quit exits 0" test "$DRV_STATUS" = 0
    drv_check "Quit makes no file" drv_missing "$DRV_ENV/work/gone.ovf"
    # "&No": a window without a file.
    drv_start gone.ovf
    answer 'Create File' n
    main_window 'OrvalinFinance' || return
    drv_shot answered-no
    drv_check "No makes no file" drv_missing "$DRV_ENV/work/gone.ovf"
    quit_program
    drv_check "exit 0 after No" test "$DRV_STATUS" = 0
}

# A file the start cannot open, damaged or held open by another run: the error shows first.
# Named, the program then ends with the failure's status; as the recent file, the window opens
# without a file.
scenario_unopened()
{
    drv_env unopened
    local file="$DRV_ENV/work/book.ovf" kept="$DRV_ENV/book.kept"
    drv_start book.ovf
    answer 'Create File' y
    main_window '(.*/)?book\.ovf' || return
    quit_program
    cp "$file" "$kept"
    printf 'not a finance file\n' >"$file"
    drv_start book.ovf
    answer Error Return
    drv_wait_exit
    drv_check "a damaged named file exits non-zero" test "$DRV_STATUS" -gt 0
    drv_log "exit status after a damaged named file: $DRV_STATUS"
    drv_start
    answer Error Return
    main_window 'OrvalinFinance' || return
    drv_shot damaged-recent
    drv_check "the damaged file is left as it was" has_text "$file" 'not a finance file'
    quit_program
    drv_check "exit 0 after the damaged recent file" test "$DRV_STATUS" = 0
    # Another run holds the file open.
    cp "$kept" "$file"
    drv_start book.ovf
    main_window '(.*/)?book\.ovf' || return
    local holder=$DRV_PID
    DRV_PID=
    drv_start
    answer Warning Return
    main_window 'OrvalinFinance' || return
    drv_shot recent-open-elsewhere
    quit_program
    drv_check "exit 0 after the recent file open elsewhere" test "$DRV_STATUS" = 0
    drv_start book.ovf
    answer Warning Return
    drv_wait_exit
    drv_check "a named file open elsewhere exits non-zero" test "$DRV_STATUS" -gt 0
    drv_log "exit status after a named file open elsewhere: $DRV_STATUS"
    DRV_PID=$holder
    drv_kill
}

# More points of the main window, beside those of financerun.sh.
MAIN_SPLITTER=(472 309)
ACCOUNT_SPLITTER=(217 431)
ACCOUNT_COLUMN=(112 81)

drag()
{
    drv_activate
    drv_point "$1" "$2"
    xdotool mousedown 1
    drv_point "$3" "$4"
    xdotool mouseup 1
}

saved_with() { drv_poll has_text "$1" "$2"; }

scenario_records()
{
    drv_env records
    drv_start
    main_window || return
    local file
    file=$(default_file)
    new_account Cheque
    new_account Savings
    new_budget Food
    drv_shot created
    drv_check "the journal holds the commits" drv_poll has_text "$file.bpu" Food
    # The rename, then its undo through the tool bar.
    drv_click "${ACCOUNT_ROW[@]}"
    drv_keys shift+e
    drv_wait_window 'Edit Account' || return
    drv_keys ctrl+a
    drv_type Current
    drv_shot rename
    drv_keys ctrl+Return
    drv_wait_gone 'Edit Account'
    drv_shot renamed
    drv_click "${UNDO_BUTTON[@]}"
    drv_shot undone
    drv_keys ctrl+s
    drv_check "the save wrote the accounts" saved_with "$file" Savings
    drv_check "the undone rename is not saved" lacks_text "$file" Current
    drv_check "the account keeps its name" has_text "$file" Cheque
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
    drv_check "no journal after the save" drv_missing "$file.bpu"
}

config_file() { echo "$XDG_DATA_HOME/Orvalin Works/OrvalinFinance/OrvalinFinance.cfg"; }
layout() { grep -E 'FinanceMainQt\.' "$(config_file)" | sort; }

has_geometry() { [[ "$(xdotool getwindowgeometry "$DRV_WIN" | tail -n 2)" == "$1" ]]; }

scenario_layout()
{
    drv_env layout
    drv_start
    main_window || return
    drag "${MAIN_SPLITTER[@]}" $((MAIN_SPLITTER[0] + 120)) "${MAIN_SPLITTER[1]}"
    drag "${ACCOUNT_SPLITTER[@]}" "${ACCOUNT_SPLITTER[0]}" $((ACCOUNT_SPLITTER[1] - 150))
    drag "${ACCOUNT_COLUMN[@]}" $((ACCOUNT_COLUMN[0] + 90)) "${ACCOUNT_COLUMN[1]}"
    xdotool windowsize --sync "$DRV_WIN" 1300 900
    drv_shot changed-layout
    local before
    before=$(xdotool getwindowgeometry "$DRV_WIN" | tail -n 2)
    quit_program
    local stored
    stored=$(layout)
    drv_start
    main_window || return
    drv_shot restarted
    drv_check "the window has its size and place again" drv_poll has_geometry "$before"
    quit_program
    drv_check "splitters, columns and geometry are stored as they were restored" \
        test "$(layout)" = "$stored"
    drv_log "layout: $stored"
}

# A name of more than 24 characters shows whole while the pane of the lists has room for it, and
# is cut only as far as a narrow window leaves too little room; the balances stay whole.
scenario_names()
{
    drv_env names
    drv_start
    main_window || return
    local file name='Household Savings Bonds of the Family Trust'
    file=$(default_file)
    new_account "$name"
    drag "${MAIN_SPLITTER[@]}" $((MAIN_SPLITTER[0] + 200)) "${MAIN_SPLITTER[1]}"
    drv_shot long-name-whole
    # As narrow as the splitter lets the pane go.
    drag $((MAIN_SPLITTER[0] + 200)) "${MAIN_SPLITTER[1]}" 380 "${MAIN_SPLITTER[1]}"
    drv_shot long-name-narrow
    drv_keys ctrl+s
    drv_check "the long name is saved" saved_with "$file" "$name"
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

# The main window with the first account saved and the second only committed, then the process
# killed: the journal holds the second.
killed_with_journal()
{
    local file=$1 saved=$2 committed=$3
    drv_start
    main_window || return 1
    new_account "$saved"
    drv_keys ctrl+s
    saved_with "$file" "$saved"
    new_account "$committed"
    drv_poll has_text "$file.bpu" "$committed"
    drv_shot before-kill
    drv_kill
}

scenario_recovery()
{
    drv_env recovery
    local file
    file=$(default_file)
    killed_with_journal "$file" Cheque Savings || return
    drv_check "the journal stays after the kill" drv_exists "$file.bpu"
    drv_check "its index stays" drv_exists "$file.ovdbindex"
    drv_check "and the base copy" drv_exists "$file.ovdbbase"
    drv_log "after the kill: $(ls "$(dirname "$file")" | tr '\n' ' ')"
    # "&Quit": the program ends with everything left as it was.
    drv_start
    answer 'Partial Save' q
    drv_wait_exit
    drv_check "Quit exits 0" test "$DRV_STATUS" = 0
    drv_check "Quit keeps the journal" drv_exists "$file.bpu"
    # "&Ignore Part File" without a commit: the next start asks again.
    drv_start
    answer 'Partial Save' i
    main_window || return
    drv_shot ignored
    quit_program
    drv_check "Ignore without a commit keeps the journal" drv_exists "$file.bpu"
    drv_start
    answer 'Partial Save' i
    main_window || return
    new_account Loan
    drv_check "the first commit moves the ignored journal aside" \
        drv_poll drv_exists "$file.bpu.ignored-1"
    drv_log "after the commit: $(ls "$(dirname "$file")" | tr '\n' ' ')"
    drv_keys ctrl+s
    drv_check "the save has the new commit" saved_with "$file" Loan
    drv_check "and not the ignored one" lacks_text "$file" Savings
    quit_program
    # "&Load Part File": the killed session's commits come back.
    killed_with_journal "$file" Rent Savings || return
    drv_start
    answer 'Partial Save' l
    main_window || return
    drv_shot loaded
    drv_keys ctrl+s
    drv_check "Load brings the killed commit back" saved_with "$file" Savings
    quit_program
    # "&Delete Part File": the journal goes and the file stays as saved.
    killed_with_journal "$file" Shares Bonus || return
    drv_start
    answer 'Partial Save' d
    main_window || return
    drv_shot deleted
    drv_check "Delete removes the journal" drv_missing "$file.bpu"
    drv_check "and the base copy it was replayed on" drv_missing "$file.ovdbbase"
    quit_program
    drv_check "a quit after Delete leaves the file alone, as every other quit does" \
        test "$(ls "$(dirname "$file")" | grep -v ignored | tr '\n' ' ')" = "finance.ovf "
    drv_check "the file lacks the deleted commit" lacks_text "$file" Bonus
    drv_check "and keeps the saved one" has_text "$file" Shares
}

scenario_closing()
{
    drv_env closing
    local file
    file=$(default_file)
    drv_start
    main_window || return
    new_account Cheque
    # "&Cancel", after Quit, File > Close and the window manager's close (alt+F4): the window
    # stays with its changes.
    local how
    for how in ctrl+q ctrl+w alt+F4; do
        drv_keys "$how"
        answer Save Escape
        drv_check "Cancel after $how keeps the window" drv_found "$DEFAULT_TITLE"
    done
    # "&Discard": the program ends, the change and the journal go.
    drv_keys ctrl+q
    answer Save d
    drv_wait_exit
    drv_check "Discard exits 0" test "$DRV_STATUS" = 0
    drv_check "Discard saves nothing" lacks_text "$file" Cheque
    drv_check "Discard removes the journal" drv_missing "$file.bpu"
    drv_check "its index" drv_missing "$file.ovdbindex"
    drv_check "and the base copy" drv_missing "$file.ovdbbase"
    drv_log "after the discard: $(ls "$(dirname "$file")" | tr '\n' ' ')"
    # "&Save": the change is in the file.
    drv_start
    main_window || return
    new_account Savings
    drv_keys ctrl+q
    answer Save s
    drv_wait_exit
    drv_check "Save exits 0" test "$DRV_STATUS" = 0
    drv_check "Save writes the change" has_text "$file" Savings
    # A save that fails: a folder stands where the new file is written.
    drv_start
    main_window || return
    new_account Loan
    mkdir "$file.new"
    drv_keys ctrl+q
    answer Save s
    drv_wait_window Warning || return
    drv_shot failed-save
    drv_keys Return
    drv_wait_gone Warning
    drv_shot after-failed-save
    drv_check "the program runs on after the failed save" drv_alive
    drv_log "after the failed save: $(drv_titles)"
    # Closed by the window manager the save fails again: the window closes with the changes in
    # the journal, and the program ends with a failure.
    drv_keys alt+F4
    answer Save s
    answer Warning Return
    drv_wait_exit
    drv_check "a closing whose save failed exits non-zero" test "$DRV_STATUS" -gt 0
    drv_log "exit status after the failed closing: $DRV_STATUS"
    rmdir "$file.new"
    drv_check "the failed save left the file as it was" lacks_text "$file" Loan
    drv_start
    answer 'Partial Save' l
    main_window || return
    drv_keys ctrl+s
    drv_check "the failed save lost no committed change" saved_with "$file" Loan
    quit_program
}

# Points of the preferences dialog's file page (pixels from the top left of its inside).
BACKUPS_FIELD=(382 84)
COMMENT_FIELD=(382 115)

scenario_backups()
{
    drv_env backups
    local file
    file=$(default_file)
    drv_start
    main_window || return
    # Tools > Preferences: Tools has no key of its own; it is the menu right of Transaction.
    drv_keys alt+t Right Return
    drv_wait_window Preferences || return
    drv_shot preferences
    drv_click "${BACKUPS_FIELD[@]}"
    drv_keys ctrl+a
    drv_type 3
    drv_click "${COMMENT_FIELD[@]}"
    drv_type "Household accounts"
    drv_shot file-settings
    drv_keys Return
    drv_wait_gone Preferences
    # The first save of an opening keeps the file as it was opened; later ones only replace it.
    new_account First
    drv_keys ctrl+s
    drv_check "the first save writes the preferences" saved_with "$file" '!BackupCount!3'
    drv_check "with the comment" has_text "$file" '!Comment!Household accounts'
    drv_check "and leaves the newest backup" drv_exists "$file.bk0"
    drv_check "of the file as opened" lacks_text "$file.bk0" First
    new_account Later
    drv_keys ctrl+s
    drv_check "a later save writes the file" saved_with "$file" Later
    drv_check "and no further backup" drv_missing "$file.bk1"
    drv_shot saved-twice
    quit_program
    drv_start
    main_window || return
    new_account Reopened
    drv_keys ctrl+s
    drv_check "the next opening's save writes the file" saved_with "$file" Reopened
    drv_check "the backups move on" drv_exists "$file.bk1"
    drv_check "the newest is the file as opened" has_text "$file.bk0" Later
    drv_check "without this opening's change" lacks_text "$file.bk0" Reopened
    drv_check "the older is the first opening's" lacks_text "$file.bk1" First
    drv_log "backups: $(ls "$(dirname "$file")" | tr '\n' ' ')"
    quit_program
}

scenario_windows()
{
    drv_env windows
    local other="$DRV_ENV/work/other.ovf" file
    file=$(default_file)
    drv_start
    main_window || return
    quit_program
    drv_start "$other"
    answer 'Create File' y
    main_window '.*/work/other\.ovf' || return
    drv_keys ctrl+o
    drv_wait_window 'Select Finance Session' || return
    drv_shot open-dialog
    drv_type "$file"
    drv_keys Return
    drv_wait_gone 'Select Finance Session'
    drv_wait_window "$DEFAULT_TITLE" || return
    drv_shot second-window
    drv_check "both windows are open" drv_found '.*/work/other\.ovf'
    new_account Second
    drv_shot second-window-account
    # Quit walks both windows; the second one asks about its change.
    drv_keys ctrl+q
    answer Save s
    drv_wait_exit
    drv_check "quit ends both: exit 0" test "$DRV_STATUS" = 0
    drv_check "the second window's change is saved" has_text "$file" Second
}

# Templates and the system settings file count only beside the program: ones planted in the
# folder the program starts in change nothing.
scenario_planted()
{
    drv_env planted
    local file
    file=$(default_file)
    drv_start
    main_window || return
    new_account Planted
    drv_keys ctrl+s
    saved_with "$file" Planted
    quit_program
    mv "$file" "$DRV_ENV/work/planted.OrvalinFinance"
    rm -rf "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
    printf 'finance=%s\n' "$DRV_ENV/work/planted.ovf" >"$DRV_ENV/work/OrvalinFinance.cfg"
    drv_start
    main_window || return
    drv_shot not-planted
    drv_check "the planted settings name no file" test "$(drv_title)" = "$file"
    quit_program
    drv_check "the new file has no planted template" lacks_text "$file" Planted
    drv_check "and is a finance file" drv_is_database "$file"
}

# Side files that are not the user's own are refused, naming them, before anything is read: a
# journal another user owns after the journal question, a named pipe at the lock's name without
# waiting. The window then starts without the file, which stays as it was.
scenario_sidefiles()
{
    drv_env sidefiles
    local file kept="$DRV_ENV/kept.ovf"
    file=$(default_file)
    killed_with_journal "$file" Cheque Savings || return
    cp -p "$file" "$kept"
    if ! chown 65534:65534 "$file.bpu"; then
        drv_log "a file cannot be given to another user here: the planted journal is left out"
    else
        chmod 0666 "$file.bpu"
        drv_start
        answer 'Partial Save' l
        answer Warning Return
        main_window 'OrvalinFinance' || return
        drv_shot planted-journal-refused
        quit_program
        drv_check "exit 0 after the refused journal" test "$DRV_STATUS" = 0
        drv_check "the file is left as it was" cmp -s "$file" "$kept"
        drv_check "and so is the planted journal" has_text "$file.bpu" Savings
    fi
    rm -f "$file.bpu" "$file.ovdbindex" "$file.ovdbbase" "$file.lock"
    mkfifo "$file.lock"
    drv_start
    answer Warning Return
    main_window 'OrvalinFinance' || return
    drv_shot pipe-lock-refused
    quit_program
    drv_check "exit 0 after the pipe at the lock's name" test "$DRV_STATUS" = 0
    drv_check "the pipe is left where it was" test -p "$file.lock"
    rm -f "$file.lock"
    drv_start
    main_window || return
    drv_shot opened-again
    quit_program
    drv_check "the file opens once they are gone" saved_with "$file" Cheque
}

run_scenarios cli noargs named missing unopened records layout names recovery closing backups \
    windows planted sidefiles -- "$@"
