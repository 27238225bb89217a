# The window driver of the acceptance runs: sourced by a scenario script that runs in an X
# server (xvfb-run). It acts as a user does, through X input events sent to the real windows
# (xdotool), reads window titles from the X server, takes a screenshot of the whole screen after
# each step, and checks the files the program leaves. It never sleeps on a guess: every wait
# polls for what the user would wait for (a window, its title, a file, the end of the process)
# up to a generous limit.
#
# The caller sets DRV_OUT (the folder for screenshots, logs and the environments) and calls
# drv_begin once; each scenario then calls drv_env for a new user's environment, drv_start to
# start the program, and the steps below. drv_end answers the run's exit status.

DRV_TIMEOUT=${DRV_TIMEOUT:-120} # seconds a wait may take (the sanitizer build starts slowly)
DRV_POLL=0.1                    # seconds between two looks
DRV_FAILURES=0
DRV_SHOT=0
DRV_PID=
DRV_MAIN=
DRV_WM_PID=
DRV_SCENARIO=

# Every line also goes to the run's log beside the screenshots.
drv_log() { printf '%s\n' "$*" | tee -a "$DRV_OUT/acceptance.log" >&2; }

# A failed check is counted and reported; the scenario goes on, so that one run shows all.
drv_fail()
{
    DRV_FAILURES=$((DRV_FAILURES + 1))
    drv_log "FAIL [$DRV_SCENARIO]: $*"
}

# A check of a fault that is known and not yet mended: reported, not counted. It becomes a
# drv_check once the fault is mended.
drv_known()
{
    local what=$1
    shift
    if "$@"; then
        drv_log "ok   [$DRV_SCENARIO]: $what (the known fault is mended: make it a drv_check)"
    else
        drv_log "KNOWN FAULT [$DRV_SCENARIO]: $what"
    fi
}

drv_check()
{
    local what=$1
    shift
    if "$@"; then
        drv_log "ok   [$DRV_SCENARIO]: $what"
    else
        drv_fail "$what"
    fi
}

# Repeats the command until it succeeds; answers 1 once the limit passed.
drv_poll()
{
    local limit=$((SECONDS + DRV_TIMEOUT))
    until "$@"; do
        ((SECONDS < limit)) || return 1
        sleep "$DRV_POLL"
    done
}

# Starts the window manager, so that windows get frames, titles and focus as a user's do, and
# waits until it manages the screen.
drv_begin()
{
    mkdir -p "$DRV_OUT"
    rm -f "$DRV_OUT"/*.png "$DRV_OUT/acceptance.log"
    openbox --sm-disable >"$DRV_OUT/openbox.log" 2>&1 &
    DRV_WM_PID=$!
    drv_poll drv_wm_running || {
        drv_log "the window manager did not start"
        return 1
    }
}

drv_wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

drv_end()
{
    [[ -n "$DRV_PID" ]] && drv_kill
    [[ -n "$DRV_WM_PID" ]] && kill "$DRV_WM_PID" 2>/dev/null && wait "$DRV_WM_PID" 2>/dev/null
    DRV_WM_PID=
    if ((DRV_FAILURES)); then
        drv_log "$DRV_FAILURES check(s) failed; screenshots in $DRV_OUT"
        return 1
    fi
    drv_log "all checks passed; screenshots in $DRV_OUT"
}

# A new user's environment: home, settings, data and runtime folders of its own, nothing from
# an earlier scenario, and a working folder of its own to start the program in.
drv_env()
{
    DRV_SCENARIO=$1
    DRV_ENV="$DRV_OUT/env-$1"
    rm -rf "$DRV_ENV"
    mkdir -p "$DRV_ENV/home" "$DRV_ENV/config" "$DRV_ENV/data" "$DRV_ENV/cache" \
        "$DRV_ENV/runtime" "$DRV_ENV/work"
    chmod 700 "$DRV_ENV/runtime"
    export HOME="$DRV_ENV/home" XDG_CONFIG_HOME="$DRV_ENV/config" XDG_DATA_HOME="$DRV_ENV/data"
    export XDG_CACHE_HOME="$DRV_ENV/cache" XDG_RUNTIME_DIR="$DRV_ENV/runtime"
    unset XDG_CONFIG_DIRS XDG_DATA_DIRS
    DRV_DOCS="$HOME/Documents"
    drv_log "---- scenario $1"
}

# Starts the program in the background in the environment's working folder.
drv_start()
{
    DRV_RUN=$((${DRV_RUN:-0} + 1))
    (cd "${DRV_WORK:-$DRV_ENV/work}" && exec "$DRV_PROGRAM" "$@") \
        >"$DRV_ENV/run$DRV_RUN.out" 2>"$DRV_ENV/run$DRV_RUN.err" &
    DRV_PID=$!
}

# Runs the program in the foreground (no window expected); its output goes to DRV_STDOUT and
# its exit status to DRV_STATUS.
drv_run()
{
    DRV_RUN=$((${DRV_RUN:-0} + 1))
    DRV_STATUS=0
    (cd "$DRV_ENV/work" && exec "$DRV_PROGRAM" "$@") \
        >"$DRV_ENV/run$DRV_RUN.out" 2>"$DRV_ENV/run$DRV_RUN.err" || DRV_STATUS=$?
    DRV_STDOUT=$(cat "$DRV_ENV/run$DRV_RUN.out")
}

drv_alive() { [[ -n "$DRV_PID" ]] && kill -0 "$DRV_PID" 2>/dev/null; }

# Waits for the process to end; its exit status goes to DRV_STATUS (-1 when it did not end).
drv_wait_exit()
{
    if ! drv_poll drv_not_alive; then
        DRV_STATUS=-1
        drv_fail "the program did not end"
        drv_kill
        return 1
    fi
    DRV_STATUS=0
    wait "$DRV_PID" || DRV_STATUS=$?
    DRV_PID=
}

drv_not_alive() { ! drv_alive; }

# Ends the process as a crash or a power cut would: nothing of it runs on.
drv_kill()
{
    if [[ -n "$DRV_PID" ]]; then
        kill -KILL "$DRV_PID" 2>/dev/null
        wait "$DRV_PID" 2>/dev/null
    fi
    DRV_PID=
}

# The visible windows whose title matches the extended regular expression, one id a line.
drv_find() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }

drv_found() { [[ -n "$(drv_find "$1")" ]]; }
drv_gone() { [[ -z "$(drv_find "$1")" ]]; }

# Waits for a window of the title (an extended regular expression matched in full) and puts its
# id into DRV_WIN. A process that ends first fails the wait at once.
drv_wait_window()
{
    local pattern="^($1)\$" limit=$((SECONDS + DRV_TIMEOUT))
    DRV_WIN=
    while :; do
        DRV_WIN=$(drv_find "$pattern" | tail -n 1)
        [[ -n "$DRV_WIN" ]] && return 0
        if [[ -n "$DRV_PID" ]] && ! drv_alive; then
            drv_fail "the program ended while a window \"$1\" was awaited"
            return 1
        fi
        if ((SECONDS >= limit)); then
            drv_fail "no window \"$1\" within $DRV_TIMEOUT s (windows: $(drv_titles))"
            return 1
        fi
        sleep "$DRV_POLL"
    done
}

# Waits for the window to go; the next steps go to the main window again.
drv_wait_gone()
{
    drv_poll drv_gone "^($1)\$" || drv_fail "the window \"$1\" did not go"
    DRV_WIN=$DRV_MAIN
}

# Waits for the main window of the title; steps go to it until another window is awaited.
drv_main()
{
    drv_wait_window "$1" || return 1
    DRV_MAIN=$DRV_WIN
}

# The titles of the visible windows, separated by " | ".
drv_titles()
{
    local id titles=()
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        titles+=("$(xdotool getwindowname "$id" 2>/dev/null)")
    done
    local IFS='|'
    printf '%s' "${titles[*]}"
}

drv_title() { xdotool getwindowname "${1:-$DRV_WIN}" 2>/dev/null; }

# Brings the window to the front with the keyboard focus, as a click on its frame does, and
# waits until the window manager says it is active.
drv_activate()
{
    local win=${1:-$DRV_WIN}
    xdotool windowactivate --sync "$win" >/dev/null 2>&1
    drv_poll drv_is_active "$win" || drv_fail "window $win ($(drv_title "$win")) not active"
}

drv_is_active() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]; }

# Keys (xdotool names, e.g. ctrl+s alt+f Return) and text to the active window.
drv_keys()
{
    drv_activate
    xdotool key --clearmodifiers --delay 30 "$@"
}

drv_type()
{
    drv_activate
    xdotool type --clearmodifiers --delay 30 -- "$1"
}

# A click at a point of the window (pixels from its top left corner).
# Moves the pointer to the point of the window and waits until it is there. xdotool's wait for
# the move never ends when the pointer stands there already, so that move is left out.
drv_point()
{
    local left top X Y SCREEN WINDOW
    read -r left top < <(xwininfo -id "$DRV_WIN" |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
             END { print x, y }')
    eval "$(xdotool getmouselocation --shell)"
    ((X == left + $1 && Y == top + $2)) ||
        xdotool mousemove --window "$DRV_WIN" --sync "$1" "$2"
}

drv_click()
{
    drv_activate
    drv_point "$1" "$2"
    xdotool click 1
}

# A screenshot of the whole screen, numbered in the order taken. The screen is taken once it
# stopped changing (a text cursor's blink aside), so that what the last step drew is on it.
drv_shot()
{
    DRV_SHOT=$((DRV_SHOT + 1))
    local file
    file=$(printf '%s/%03d-%s-%s.png' "$DRV_OUT" "$DRV_SHOT" "$DRV_SCENARIO" "$1")
    local previous="$DRV_OUT/.previous.png" tries=0
    import -window root "$previous" 2>/dev/null
    while :; do
        import -window root "$file" 2>/dev/null
        local changed
        changed=$(compare -metric AE "$previous" "$file" null: 2>&1) || true
        [[ "${changed%% *}" =~ ^[0-9]+$ ]] && ((${changed%% *} < 64)) && break
        tries=$((tries + 1))
        ((tries < 50)) || break
        cp "$file" "$previous"
    done
    rm -f "$previous"
    drv_log "shot $file ($(drv_titles))"
}

# The file's first line.
drv_first_line() { head -n 1 "$1" 2>/dev/null | tr -d '\r'; }

drv_is_database() { [[ "$(drv_first_line "$1")" == "OvDatabase:7685" ]]; }
drv_exists() { [[ -e "$1" ]]; }
drv_missing() { [[ ! -e "$1" ]]; }

# Waits for the file to exist.
drv_wait_file() { drv_poll drv_exists "$1" || drv_fail "no file $1"; }
