#!/usr/bin/env bash
# The finance program's acceptance run in a real X window, part two: a week's bookkeeping through
# the transaction dialog, reconciling an account, finding, moving, deleting and bulk-renaming
# with undo and redo, closing and reopening accounts and budgets, booking among accounts of one
# name, the summary tab with its comma-separated export, a short part under a comma-decimal
# locale, and the transaction list after changes made in place. Run it in an X server:
#   xvfb-run -a -s "-screen 0 1600x1200x24" Finance/acceptance/acceptance_bookkeeping.sh \
#       build/Finance/OrvalinFinance /tmp/shots [scenario...]
# With scenario names only those run. It answers 0 when every check passed; the screenshots,
# numbered in the order taken, and each run's output stay in the given folder. One scenario runs
# only when named: "largefile", typing ahead on a file of a million transactions, with
# LARGE_FILE_MAKER=build/Finance/bench_Finance to write the file.
set -uo pipefail

source "$(dirname "$0")/financerun.sh"
shift 2

click_account() { drv_click $(row "${ACCOUNT_ROW[@]}" "$1"); }
click_budget() { drv_click $(row "${BUDGET_ROW[@]}" "$1"); }
click_transaction() { drv_click $(row "${TRANSACTION_ROW[@]}" "$1"); }

# A window of the title other than the given one is shown.
another_window()
{
    local found
    found=$(drv_find "^($1)\$" | tail -n 1)
    [[ -n "$found" && "$found" != "$2" ]]
}

# A click with Ctrl held: the transaction row joins the selection.
add_transaction_to_selection()
{
    drv_activate
    xdotool mousemove --window "$DRV_WIN" --sync $(row "${TRANSACTION_ROW[@]}" "$1") \
        keydown ctrl click 1 keyup ctrl
}

new_named()
{
    local keys=$1 title=$2 name=$3
    drv_keys alt+"$keys" c
    drv_wait_window "$title" || return 1
    drv_type "$name"
    drv_keys ctrl+Return
    drv_wait_gone "$title"
}

new_account() { new_named a 'Edit Account' "$1"; }
new_budget() { new_named b 'Edit Budget' "$1"; }

# Fills the transaction dialog field by field as a user tabs through it; an empty value leaves
# the field (or the combo) as it is. The combos take the first letters of the name.
fill_transaction()
{
    local details=$1 organisation=$2 date=$3 amount=$4 first=$5 second=${6:-}
    local value
    for value in "$details" "$organisation" "$date" "$amount"; do
        if [[ -n "$value" ]]; then
            drv_keys ctrl+a
            drv_type "$value"
        fi
        drv_keys Tab
    done
    [[ -n "$first" ]] && drv_type "$first"
    drv_keys Tab
    [[ -n "$second" ]] && drv_type "$second"
}

# A new transaction of the key (i, e, a, b) filled and accepted; the dialog must go.
book()
{
    local key=$1 name=$2
    shift 2
    drv_keys "$key"
    drv_wait_window "$TRANSACTION" || return 1
    fill_transaction "$@"
    drv_shot "$name-filled"
    drv_keys Return
    drv_wait_gone "$TRANSACTION"
    drv_shot "$name-booked"
}

# The dialog refuses with a warning box of its own title in front of it; the dialog stays with
# what was typed.
refused()
{
    local name=$1
    drv_poll dialogs 2 || {
        drv_fail "no warning for $name (windows: $(drv_titles))"
        return 1
    }
    DRV_WIN=$(drv_find "^$TRANSACTION\$" | tail -n 1)
    drv_shot "$name-refused"
    drv_keys Return
    drv_poll dialogs 1 || drv_fail "the warning did not go"
    drv_wait_window "$TRANSACTION"
}

warned_or_gone() { dialogs 2 || dialogs 0; }

dialogs() { [[ "$(drv_find "^$TRANSACTION\$" | wc -l)" == "$1" ]]; }

saved() { drv_keys ctrl+s && drv_poll has_text "$(default_file)" "$1"; }


# The saved records of one kind, one a line: each record's fields joined by spaces.
records()
{
    awk -v kind="{$2" '$0 == kind {inside = 1; line = ""; next}
        inside && /^}/ {print line; inside = 0; next}
        inside {line = line " " $0}' "$1"
}

transaction_with() { records "$(default_file)" Transaction | grep -F -- "!de!$1 " | head -n 1; }

# The field's value in the saved transaction of the details.
field() { transaction_with "$1" | grep -o -- "!$2![^ ]*" | head -n 1 | cut -d'!' -f3; }

# The number of saved transactions that match the extended regular expression is the count.
counted() { [[ "$(records "$(default_file)" Transaction | grep -cE -- "$1")" == "$2" ]]; }

field_is() { [[ "$(field "$1" "$2")" == "$3" ]]; }

# The usual books: two accounts and two budgets, the second Cheque account among them.
setup_books()
{
    drv_start
    main_window || return 1
    new_account Cheque
    new_account Savings
    new_budget Food
    new_budget Rent
    drv_shot books
}

scenario_bookkeeping()
{
    drv_env bookkeeping
    setup_books || return
    # An income with sub-cent digits: kept as whole cents.
    book i income Salary Employer 01/12/2026 1000.005 C F || return
    drv_check "the income is saved" saved '!de!Salary'
    drv_check "sub-cent digits give whole cents" field_is Salary am 1000.01
    # An expense; the dialog's checks first: no details, then an unreadable date and amount.
    drv_keys e
    drv_wait_window "$TRANSACTION" || return
    drv_shot expense-dialog
    drv_keys Return
    refused no-details || return
    fill_transaction Groceries Market 31/13/2026 12.344 C F
    drv_keys Return
    refused bad-date || return
    drv_keys shift+Tab shift+Tab shift+Tab ctrl+a
    drv_type 02/12/2026
    drv_keys Tab ctrl+a
    drv_type 12.3x4
    drv_keys Return
    refused bad-amount || return
    # The warning gives the focus back to the amount.
    drv_keys ctrl+a
    drv_type 12.344
    drv_shot expense-mended
    drv_keys Return
    drv_wait_gone "$TRANSACTION"
    drv_shot expense-booked
    drv_check "the refused expense is saved once mended" saved '!de!Groceries'
    drv_check "its amount in whole cents" field_is Groceries am 12.34
    drv_check "from the Cheque account" field_is Groceries fa "$(field Salary ta)"
    drv_check "and the Food budget" field_is Groceries fb "$(field Salary tb)"
    # Transfers between the two accounts and between the two budgets.
    book a account-transfer 'To savings' Bank 03/12/2026 200 C S || return
    book b budget-transfer 'Rent money' Home 04/12/2026 50.5 F R || return
    drv_check "the transfers are saved" saved '!de!Rent money'
    drv_check "the account transfer leaves Cheque" field_is 'To savings' fa "$(field Salary ta)"
    drv_check "and reaches the other account" \
        test "$(field 'To savings' ta)" != "$(field Salary ta)"
    drv_check "the budget transfer leaves Food" field_is 'Rent money' fb "$(field Salary tb)"
    drv_check "with its amount" field_is 'Rent money' am 50.50
    # Completion and auto-fill: the organisation of the same details and type brings the
    # amount and the sides of the latest such transaction.
    drv_keys i
    drv_wait_window "$TRANSACTION" || return
    drv_type Sal
    drv_shot completion
    drv_keys Down Return
    drv_keys Tab
    drv_type Employer
    drv_keys Tab
    drv_type 08/12/2026
    drv_shot auto-filled
    drv_keys Return
    drv_wait_gone "$TRANSACTION"
    drv_keys ctrl+s
    drv_check "completion gave the details and auto-fill the amount and sides" \
        drv_poll counted '!de!Salary !or!Employer .*!am!1000.01 .*!ta!'"$(field Salary ta)"' ' 2
    # An unreadable amount stays refused when the organisation is edited after it: the edit
    # makes the dialog write what it holds and fill it in again.
    drv_keys e
    drv_wait_window "$TRANSACTION" || return
    fill_transaction Typo Market 05/12/2026 7.x5 C F
    drv_keys Return
    refused typo-amount || return
    # The warning gives the focus back to the budget, four fields below the organisation.
    drv_keys shift+Tab shift+Tab shift+Tab shift+Tab End
    drv_type ' Ltd'
    drv_shot typo-organisation
    drv_keys Return
    drv_poll warned_or_gone
    drv_shot typo-answer
    drv_check "an unreadable amount stays refused after an edit of the organisation" dialogs 2
    if dialogs 0; then
        DRV_WIN=$DRV_MAIN
        drv_keys ctrl+s
        drv_poll has_text "$(default_file)" '!de!Typo'
        drv_log "the typo 7.x5 was saved as $(field Typo am)"
    else
        DRV_WIN=$(drv_find "^$TRANSACTION\$" | tail -n 1)
        drv_keys Return
        drv_poll dialogs 1
        DRV_WIN=$(drv_find "^$TRANSACTION\$" | tail -n 1)
        drv_keys Escape
        drv_wait_gone "$TRANSACTION"
        # The cancelled dialog used up an id: save, so that the quit asks nothing.
        DRV_WIN=$DRV_MAIN
        drv_keys ctrl+s
    fi
    # The lists: balances of the accounts with TOTAL last.
    click_account 0
    drv_shot cheque-transactions
    click_budget 0
    drv_shot food-transactions
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

# The state of the transaction's side of the field (fs, ts: from and to account; fc, tc: from
# and to budget): 0 New, 10 Cleared, 20 Locked.
state_is() { field_is "$1" "$2" "$3"; }

scenario_reconcile()
{
    drv_env reconcile
    setup_books || return
    book i income Salary Employer 01/12/2026 1000 C F || return
    book e expense Groceries Market 02/12/2026 40 C F || return
    click_account 0
    drv_shot cheque
    # Clear the income, take it back, clear both and balance: the statement is locked.
    click_transaction 0
    drv_keys shift+c
    drv_shot cleared
    drv_check "Clear marks the account side cleared" drv_poll saved_state Salary ts 10
    drv_keys shift+u
    drv_shot uncleared
    drv_check "Un-Clear takes it back" drv_poll saved_state Salary ts 0
    # The list's own menu runs the command chosen from it: its fifth entry, Clear. The menu opens
    # with no entry active, so the first Down makes the first entry active.
    drv_activate
    drv_point $(row "${TRANSACTION_ROW[@]}" 0)
    xdotool click 3
    drv_shot context-menu
    list_position 5
    drv_shot context-menu-clear
    xdotool key --clearmodifiers Return
    drv_shot context-cleared
    drv_check "Clear from the list's menu marks it cleared" drv_poll saved_state Salary ts 10
    drv_keys shift+u
    drv_check "and Un-Clear takes it back again" drv_poll saved_state Salary ts 0
    drv_keys shift+c
    click_transaction 1
    drv_keys shift+c
    drv_shot both-cleared
    drv_check "the second clear" drv_poll saved_state Groceries fs 10
    drv_keys shift+y
    answer 'Balance Account' y || return
    drv_shot balanced
    drv_check "Balance locks the cleared income" drv_poll saved_state Salary ts 20
    drv_check "and the cleared expense" saved_state Groceries fs 20
    drv_check "the budget sides stay new" saved_state Salary tc 0
    # A clear of the locked transaction leaves the balanced statement locked; the list shows the
    # locked ones with All Transactions.
    drv_keys shift+v
    drv_shot all-transactions
    click_transaction 0
    drv_keys shift+c
    drv_keys shift+u
    drv_shot locked-clear
    # The list of all transactions shows them newest first, without the carried-over row.
    drv_check "Clear and Un-Clear leave the locked sides locked" \
        drv_poll saved_state Salary ts 20
    drv_check "both of them" saved_state Groceries fs 20
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

saved_state()
{
    drv_keys ctrl+s
    field_is "$1" "$2" "$3"
}

# The toolbar's search field and buttons (pixels from the top left of the main window's inside).
SEARCH_FIELD=(300 42)
DELETE_BUTTON=(104 42)

# Types the text into the toolbar's search field in place of what it held and runs Find by
# Return, as a user does (Ctrl+F only runs Find on the field's text).
find_text()
{
    drv_click "${SEARCH_FIELD[@]}"
    drv_keys ctrl+a
    drv_type "$1"
    drv_keys Return
}

# The id of the saved account (or budget, by the kind) of the name; of several of one name the
# nth (from 1) in the file's order.
record_id()
{
    records "$(default_file)" "$1" | grep -F -- " !Name!$2 " | sed -n "${3:-1}p" |
        grep -o -- '![A-Z]*+I![0-9]*' | head -n 1 | cut -d'!' -f3
}

account_id() { record_id Account "$@"; }

# The saved closed flag of the account (or budget) of the name is the value.
closed_is()
{
    [[ "$(records "$(default_file)" "$1" | grep -F -- " !Name!$2 " |
        grep -o -- '!isClosed![0-9]*' | cut -d'!' -f3)" == "$3" ]]
}

# Blank points of the first transaction's row below "Balance Carried Over" and of the second
# account's row, in their balance columns (pixels from the top left of the main window's inside).
MOVED_ROW_BLANK=(950 188)
SAVINGS_ROW_BLANK=(300 118)

# The main window is drawn light at the point, as a row not selected is, each of red, green and
# blue at least 200 of 255; a selected row is drawn in a dark colour.
light_at()
{
    local colour
    colour=$(import -window "$DRV_MAIN" png:- 2>/dev/null |
        convert - -format "%[fx:int(255*min(min(p{$1,$2}.r,p{$1,$2}.g),p{$1,$2}.b))]" info:)
    [[ "$colour" =~ ^[0-9]+$ ]] && ((colour >= 200))
}

# Both rows as a user sees them: the moved transaction's not selected, the chosen account's
# selected.
moved_row_unselected() { light_at "${MOVED_ROW_BLANK[@]}" && ! light_at "${SAVINGS_ROW_BLANK[@]}"; }

saved_field_is()
{
    drv_keys ctrl+s
    field_is "$@"
}

saved_closed_is()
{
    drv_keys ctrl+s
    closed_is "$@"
}

scenario_edits()
{
    drv_env edits
    setup_books || return
    book i income Salary Employer 01/12/2026 1000 C F || return
    book e expense Groceries Market 02/12/2026 40 C F || return
    book e expense Bread Market 03/12/2026 3.5 C F || return
    saved Bread
    local cheque savings
    cheque=$(account_id Cheque)
    savings=$(account_id Savings)
    drv_check "the two accounts have ids" test -n "$cheque" -a -n "$savings"
    # Find from the empty Savings account: the found transaction's account and the transaction
    # are selected.
    click_account 1
    find_text Bread
    drv_shot found
    # The next Find of the same text finds no more; a text nowhere is not found.
    drv_keys Return
    answer Find Return || return
    find_text Nowhere
    answer Find Return || return
    # Delete the found one, then undo and redo the delete.
    drv_click "${DELETE_BUTTON[@]}"
    answer 'Delete Transaction' y || return
    drv_shot deleted
    drv_check "Delete removes the found transaction" drv_poll saved_lacks '!de!Bread'
    drv_check "and only that one" counted '!de!' 2
    drv_click "${UNDO_BUTTON[@]}"
    drv_shot delete-undone
    drv_check "Undo brings it back" drv_poll saved_has '!de!Bread'
    drv_click "${REDO_BUTTON[@]}"
    drv_shot delete-redone
    drv_check "Redo deletes it again" drv_poll saved_lacks '!de!Bread'
    drv_click "${UNDO_BUTTON[@]}"
    drv_check "and Undo again brings it back" drv_poll saved_has '!de!Bread'
    # Move the expense of 40 from Cheque to Savings, the one account the chooser offers. Find
    # showed every transaction; the usual list comes back without them.
    click_account 0
    drv_keys shift+v
    click_transaction 1
    drv_keys shift+m
    answer 'Move Account' Return || return
    drv_shot moved
    drv_check "Move puts the expense on Savings" drv_poll saved_field_is Groceries fa "$savings"
    drv_check "and leaves its budget" field_is Groceries fb "$(field Salary tb)"
    drv_check "and the other transactions" field_is Bread fa "$cheque"
    click_account 1
    drv_shot savings-after-move
    # The expense was the selected row in Cheque's list; Savings was chosen since, so nothing of
    # its list is drawn selected.
    drv_check "the moved row is not drawn selected in Savings" moved_row_unselected
    drv_click "${UNDO_BUTTON[@]}"
    drv_shot move-undone
    drv_check "Undo moves it back" drv_poll saved_field_is Groceries fa "$cheque"
    drv_click "${REDO_BUTTON[@]}"
    drv_shot move-redone
    drv_check "Redo moves it again" drv_poll saved_field_is Groceries fa "$savings"
    # Bulk edit: Market becomes Grocer on every transaction, whatever its account.
    drv_keys ctrl+b
    drv_wait_window 'Bulk Change' || return
    drv_shot bulk-dialog
    drv_type O
    drv_keys Tab
    drv_type Market
    drv_keys Tab
    drv_type Grocer
    drv_shot bulk-filled
    drv_keys Return
    drv_wait_gone 'Bulk Change'
    drv_shot bulk-done
    drv_check "the bulk edit renames every Market" drv_poll saved_lacks '!or!Market'
    drv_check "to Grocer, on both accounts" counted '!or!Grocer ' 2
    drv_check "and leaves the other organisations" counted '!or!Employer ' 1
    drv_click "${UNDO_BUTTON[@]}"
    drv_shot bulk-undone
    drv_check "Undo takes the bulk edit back" drv_poll saved_has '!or!Market'
    drv_check "on both" counted '!or!Market ' 2
    drv_click "${REDO_BUTTON[@]}"
    drv_shot bulk-redone
    drv_check "Redo makes it again" drv_poll saved_lacks '!or!Market'
    # A delete of two, one of them cleared: the cleared one is refused with its reason and
    # kept, the other deleted.
    click_account 0
    click_transaction 1
    drv_keys shift+c
    drv_check "Bread is cleared" drv_poll saved_state Bread fs 10
    click_transaction 0
    add_transaction_to_selection 1
    drv_shot two-selected
    drv_click "${DELETE_BUTTON[@]}"
    # The question and the warning differ only in case, which the window search ignores: the
    # warning is the window of that title that is not the question.
    drv_wait_window 'Delete Transaction' || return
    local question=$DRV_WIN
    drv_keys y
    drv_poll another_window 'Delete transaction' "$question" || {
        drv_fail "no warning for the cleared transaction (windows: $(drv_titles))"
        return
    }
    DRV_WIN=$(drv_find '^Delete transaction$' | tail -n 1)
    drv_shot cleared-refused
    drv_keys Return
    drv_wait_gone 'Delete transaction'
    drv_shot cleared-kept
    drv_check "the deletable one is deleted" drv_poll saved_lacks '!de!Salary'
    drv_check "the cleared one is kept" saved_state Bread fs 10
    drv_click "${UNDO_BUTTON[@]}"
    drv_check "Undo brings the deleted one back" drv_poll saved_has '!de!Salary'
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

# Makes the entry at the position (from 0) of the open list or menu that has the keyboard the
# active one: disabled menu entries are passed over.
list_position()
{
    xdotool key --clearmodifiers --delay 30 Home
    local i
    for ((i = 0; i < $1; ++i)); do
        xdotool key --clearmodifiers --delay 30 Down
    done
}

# Opens the menu of the key and triggers its entry at the position by the keyboard.
menu_entry()
{
    drv_keys alt+"$1"
    list_position "$2"
    xdotool key --clearmodifiers Return
}

# The menu of the key open, its entry at the position active, in a screenshot; then shut.
menu_shot()
{
    drv_keys alt+"$1"
    list_position "$2"
    drv_shot "$3"
    xdotool key --clearmodifiers Escape Escape
}

scenario_closing()
{
    drv_env closing
    setup_books || return
    new_account Wallet
    new_budget Spare
    book i pocket-money 'Pocket money' Gran 01/12/2026 20 W F || return
    book e lunch Lunch Cafe 02/12/2026 20 W F || return
    # Wallet's balance is zero, but its transactions are not reconciled: Close is disabled.
    click_account 2
    menu_shot a 1 wallet-cannot-close
    drv_check "an account that cannot close stays open" \
        drv_poll saved_closed_is Account Wallet 0
    # Reconciled and balanced, it closes once the user agrees, and leaves the list.
    click_transaction 0
    drv_keys shift+c
    click_transaction 1
    drv_keys shift+c
    drv_keys shift+y
    answer 'Balance Account' y || return
    drv_check "both of Wallet's transactions are locked" drv_poll saved_state Lunch fs 20
    drv_check "both of them" saved_state 'Pocket money' ts 20
    drv_shot wallet-balanced
    menu_entry a 1
    answer 'Close Account' y || return
    drv_shot wallet-closed
    drv_check "Close closes the balanced account" drv_poll saved_closed_is Account Wallet 1
    # Close on the closed account, shown through View > All Accounts, asks to reopen it: No
    # keeps it closed, Yes reopens it.
    drv_keys alt+v a
    drv_shot all-accounts
    click_account 2
    menu_shot a 1 wallet-reopen
    menu_entry a 1
    answer 'Close Account' n || return
    drv_check "No keeps it closed" saved_closed_is Account Wallet 1
    menu_entry a 1
    answer 'Close Account' y || return
    drv_shot wallet-reopened
    drv_check "Yes reopens it" drv_poll saved_closed_is Account Wallet 0
    drv_click "${UNDO_BUTTON[@]}"
    drv_check "Undo closes it again" drv_poll saved_closed_is Account Wallet 1
    drv_click "${REDO_BUTTON[@]}"
    drv_check "Redo reopens it" drv_poll saved_closed_is Account Wallet 0
    # The budget twin: Food's sides are not reconciled, so it cannot close; Spare has no
    # transactions and closes; Close on it once closed reopens it.
    click_budget 0
    menu_shot b 1 food-cannot-close
    click_budget 2
    menu_entry b 1
    answer 'Close Budget' y || return
    drv_check "Close closes the budget without transactions" \
        drv_poll saved_closed_is Budget Spare 1
    drv_check "Food stays open" closed_is Budget Food 0
    drv_keys alt+v b
    click_budget 2
    drv_shot spare-closed
    menu_entry b 1
    answer 'Close Budget' y || return
    drv_check "and reopens it" drv_poll saved_closed_is Budget Spare 0
    drv_shot spare-reopened
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

# An expense whose account is picked from the account combo's list by its position (from 0),
# as a user picks one of two entries that read the same.
book_on_account()
{
    local name=$1 details=$2 date=$3 amount=$4 position=$5
    drv_keys e
    drv_wait_window "$TRANSACTION" || return 1
    fill_transaction "$details" Cafe "$date" "$amount" '' F
    drv_keys shift+Tab alt+Down
    list_position "$position"
    drv_shot "$name-picking"
    xdotool key --clearmodifiers Return
    drv_shot "$name-filled"
    drv_keys Return
    drv_wait_gone "$TRANSACTION"
}

# Two accounts of one name: what is booked to the one picked, in the transaction dialog or in
# the Move chooser, lands on that one.
scenario_namesakes()
{
    drv_env namesakes
    drv_start
    main_window || return
    new_account Cheque
    new_account Savings
    new_account Cheque
    new_budget Food
    saved Food
    local first second savings
    first=$(account_id Cheque 1)
    second=$(account_id Cheque 2)
    savings=$(account_id Savings)
    drv_check "the namesakes have ids of their own" \
        test -n "$first" -a -n "$second" -a "$first" != "$second"
    drv_shot namesakes
    # The dialog lists the namesakes in the order they were made; each picked from the list
    # books its own id.
    click_account 2
    book_on_account second-cheque Coffee 05/12/2026 4 1 || return
    book_on_account first-cheque Tea 06/12/2026 2 0 || return
    drv_keys ctrl+s
    drv_check "the expense picked on the second Cheque is booked to it" \
        drv_poll field_is Coffee fa "$second"
    drv_check "the one picked on the first Cheque to that one" field_is Tea fa "$first"
    # Move from Savings to the second Cheque of the chooser.
    book i gift Gift Gran 07/12/2026 30 S F || return
    click_account 2
    click_transaction 0
    drv_keys shift+m
    drv_wait_window 'Move Account' || return
    drv_keys Down
    drv_shot move-to-second
    drv_keys Return
    drv_wait_gone 'Move Account'
    drv_shot moved
    drv_check "Move to the second Cheque puts the income on it" \
        drv_poll saved_field_is Gift ta "$second"
    drv_click "${UNDO_BUTTON[@]}"
    drv_check "Undo gives it back to Savings" drv_poll saved_field_is Gift ta "$savings"
    click_account 0
    drv_shot first-listed
    click_account 1
    drv_shot second-listed
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

saved_has()
{
    drv_keys ctrl+s
    has_text "$(default_file)" "$1"
}

saved_lacks()
{
    drv_keys ctrl+s
    lacks_text "$(default_file)" "$1"
}

# Whether a combo's list of the program is open: a window of the combo type on the screen.
combo_open()
{
    local id
    for id in $(xdotool search --onlyvisible --pid "$DRV_PID" 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_COMBO &&
            return 0
    done
    return 1
}

combo_closed() { ! combo_open; }

# Picks the entry at the position (from 0) of the combo at the point through its list, as a user
# does with the keyboard once the list is open; the list must close again.
pick_entry()
{
    drv_click "$1" "$2"
    drv_poll combo_open || {
        drv_fail "the list of the combo at $1,$2 did not open"
        return 1
    }
    list_position "$3"
    xdotool key --clearmodifiers Return
    drv_poll combo_closed || drv_fail "the list of the combo at $1,$2 did not close"
}

# Exports the summary shown through File > Export > Summary to the file.
export_summary()
{
    drv_keys alt+f Down Down Down Right Return
    drv_wait_window 'Export CSV File' || return 1
    drv_keys ctrl+a
    drv_type "$1"
    drv_shot "export-$(basename "$1" .csv)"
    drv_keys Return
    drv_wait_gone 'Export CSV File'
    drv_wait_file "$1"
}

# A day counted back from today, as the dialog takes it and as the checks write it.
day_typed() { date -d "-$1 days" +%d/%m/%Y; }
day_iso() { date -d "-$1 days" +%F; }

# The id of the saved account or budget of the name.
# The saved transaction of the details holds on the side the account or budget of the name.
side_is()
{
    local id
    id=$(record_id "$3" "$4")
    [[ -n "$id" ]] && field_is "$1" "$2" "$id"
}

# The summary shown, exported to the file, gives the table worked out by hand from the booked
# transactions (summary_csv.py): the report (SUMMARY_* of the caller) over the rows of the names.
summary_checked()
{
    local what=$1 file="$DRV_ENV/work/$2.csv" names=$3 booked=$4
    export_summary "$file" || return 1
    drv_check "$what: the export is the table of the booked transactions" \
        python3 "$(dirname "$0")/summary_csv.py" "$file" "$(date +%F)" "$SUMMARY_BREAKDOWN" \
        "$SUMMARY_REPORT" "$SUMMARY_CUMULATIVE" "$SUMMARY_AGGREGATE" "$names" "$booked"
}

BREAKDOWNS=('Yearly to today' 'Yearly by year' 'Monthly to today' 'Monthly by month' Weekly Daily)
REPORTS=(Total 'Expenses Only' 'Income Only')

breakdown() { pick_entry "${BREAKDOWN_COMBO[@]}" "$1" && SUMMARY_BREAKDOWN=${BREAKDOWNS[$1]}; }
report() { pick_entry "${REPORT_COMBO[@]}" "$1" && SUMMARY_REPORT=${REPORTS[$1]}; }
cumulative() { drv_click "${CUMULATIVE_BOX[@]}" && SUMMARY_CUMULATIVE=$((1 - SUMMARY_CUMULATIVE)); }
aggregate() { drv_click "${AGGREGATE_BOX[@]}" && SUMMARY_AGGREGATE=$((1 - SUMMARY_AGGREGATE)); }

# Today's column of the daily export holds the expense booked today.
todays_column()
{
    python3 - "$1" "$(date +%d-%b-%y)" "$2" "$3" <<'PYTHON'
import csv, sys
path, today, name, value = sys.argv[1:]
with open(path, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
column = rows[0].index(today) if today in rows[0] else -1
cells = [r[column] for r in rows[1:] if r[0] == name]
sys.exit(0 if column == len(rows[0]) - 2 and cells == [value] else 1)
PYTHON
}

# Accounts and budgets whose names sort on either side of TOTAL: "Bank:Cheque" and "Food" before
# it, "~Cash", "Zz Spare", "Épargne" and "Ökostrom" after it; "Bank:" is a group for Aggregate.
SUMMARY_ACCOUNTS='Bank:Cheque
Bank:Savings
~Cash
Épargne'
SUMMARY_BUDGETS='Food
Rent
Zz Spare
Ökostrom'

scenario_summary()
{
    drv_env summary
    # A keyboard whose AltGr gives the accented letters, so that X input types them as it types
    # the others (a letter missing from the keyboard would be mapped on the fly, and the first
    # key after a change of the keyboard map can be lost).
    setxkbmap -layout us -variant altgr-intl || drv_fail "no keyboard with accented letters"
    drv_start
    main_window || return
    local name
    while read -r name; do new_account "$name"; done <<<"$SUMMARY_ACCOUNTS"
    while read -r name; do new_budget "$name"; done <<<"$SUMMARY_BUDGETS"
    drv_shot books
    book i salary Salary Employer "$(day_typed 400)" 1000 Bank:C F || return
    book e rent Rent Landlord "$(day_typed 45)" 300 Bank:C R || return
    book a transfer 'To savings' Bank "$(day_typed 3)" 200 Bank:C Bank:S || return
    book i gift Gift Aunt "$(day_typed 1)" 50 '~' Z || return
    book b budget-transfer Power Home "$(day_typed 10)" 25.5 F Ö || return
    book e coffee Coffee Cafe "$(day_typed 0)" 4.5 É Ö || return
    drv_check "the transactions are saved" saved '!de!Coffee'
    drv_check "each on the sides picked" eval \
        'side_is Salary ta Account Bank:Cheque && side_is Rent fa Account Bank:Cheque &&
         side_is "To savings" ta Account Bank:Savings && side_is Gift ta Account "~Cash" &&
         side_is Gift tb Budget "Zz Spare" && side_is Power tb Budget Ökostrom &&
         side_is Coffee fa Account Épargne && side_is Coffee fb Budget Ökostrom'
    local accounts="$(day_iso 400)|1000||Bank:Cheque
$(day_iso 45)|300|Bank:Cheque|
$(day_iso 3)|200|Bank:Cheque|Bank:Savings
$(day_iso 1)|50||~Cash
$(day_iso 0)|4.5|Épargne|"
    local budgets="$(day_iso 400)|1000||Food
$(day_iso 45)|300|Rent|
$(day_iso 1)|50||Zz Spare
$(day_iso 10)|25.5|Food|Ökostrom
$(day_iso 0)|4.5|Ökostrom|"
    # The lists: TOTAL last, after the names that sort after its label too.
    click_account 0
    drv_shot accounts-total-last
    # The Summary tab with an account selected covers all accounts, Cumulative checked.
    drv_click "${SUMMARY_TAB[@]}"
    SUMMARY_BREAKDOWN= SUMMARY_REPORT=Total SUMMARY_CUMULATIVE=1
    SUMMARY_AGGREGATE=0
    drv_shot summary
    cumulative
    local i
    for i in "${!BREAKDOWNS[@]}"; do
        breakdown "$i" || return
        drv_shot "$(tr ' ' '-' <<<"${BREAKDOWNS[i]}")"
        summary_checked "${BREAKDOWNS[i]}" "breakdown-$i" "$SUMMARY_ACCOUNTS" "$accounts" ||
            return
    done
    drv_check "the daily summary's last column is today's, with today's expense" \
        todays_column "$DRV_ENV/work/breakdown-5.csv" Épargne -4.50
    breakdown 3 || return
    for i in 1 2; do
        report "$i" || return
        drv_shot "$(tr ' ' '-' <<<"${REPORTS[i]}")"
        summary_checked "Monthly by month, ${REPORTS[i]}" "report-$i" "$SUMMARY_ACCOUNTS" \
            "$accounts" || return
    done
    report 0 || return
    breakdown 4 || return
    cumulative
    drv_shot cumulative
    summary_checked "Weekly, Cumulative" cumulative "$SUMMARY_ACCOUNTS" "$accounts" || return
    breakdown 1 || return
    aggregate
    drv_shot aggregate
    summary_checked "Yearly by year, Cumulative and Aggregate" aggregate "$SUMMARY_ACCOUNTS" \
        "$accounts" || return
    # With a budget selected the Summary tab covers all budgets, Cumulative unchecked.
    drv_click "${TRANSACTIONS_TAB[@]}"
    click_budget 0
    drv_shot budgets-total-last
    drv_click "${SUMMARY_TAB[@]}"
    SUMMARY_CUMULATIVE=0
    breakdown 3 || return
    drv_shot budget-aggregate
    summary_checked "budgets, Monthly by month, Aggregate" budgets "$SUMMARY_BUDGETS" \
        "$budgets" || return
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

# The transaction list's part of the main window at its form size: width, height, left and top.
TRANSACTION_LIST=734x437+486+141

# The image of the transaction list as it is drawn now, once the screen stopped changing, kept
# under the name; the screenshot taken first stays with the others.
list_image()
{
    drv_shot "$1"
    import -window "$DRV_MAIN" -crop "$TRANSACTION_LIST" +repage "$DRV_OUT/$DRV_SCENARIO-$1.png" \
        2>/dev/null
}

# The two images of list_image are alike to the pixel.
same_images()
{
    local differ
    differ=$(compare -metric AE "$DRV_OUT/$DRV_SCENARIO-$1.png" "$DRV_OUT/$DRV_SCENARIO-$2.png" \
        null: 2>&1)
    [[ "${differ%% *}" == 0 ]]
}

# The transaction list after a change in place is drawn as a list filled anew draws it, its
# columns sized to the rows: after the first booking in an empty account, a longer amount and
# organisations Bulk Change made longer, it looks as after another account was chosen and this one
# again.
scenario_columns()
{
    drv_env columns
    setup_books || return
    click_account 0
    drv_shot cheque-empty
    book i first-booking Salary Employer 01/01/2024 1000 C F || return
    local change
    for change in first-booking longer-amount renamed; do
        case $change in
        longer-amount) book e longer-amount Groceries Market 02/01/2024 1234567.89 C F || return ;;
        renamed)
            drv_keys ctrl+b
            drv_wait_window 'Bulk Change' || return
            drv_type O
            drv_keys Tab
            drv_type Market
            drv_keys Tab
            drv_type 'Corner Market and Delicatessen of the Square'
            drv_keys Return
            drv_wait_gone 'Bulk Change'
            ;;
        esac
        list_image "$change"
        click_account 1
        click_account 0
        list_image "$change-anew"
        drv_check "the list after $change is drawn as filled anew" \
            same_images "$change" "$change-anew"
    done
    saved Delicatessen
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

# Whether a window of the title is made, shown or not yet.
made() { [[ -n "$(xdotool search --name "$1" 2>/dev/null)" ]]; }

# A booking typed whole before the window manager gives the new dialog the focus: the window
# manager is held still from the E until the last key, so that every key comes while the X server
# still gives keys to the main window behind the dialog.
scenario_typeahead()
{
    drv_env typeahead
    setup_books || return
    drv_activate
    kill -STOP "$DRV_WM_PID"
    xdotool key --clearmodifiers e
    drv_poll made "^$TRANSACTION\$" || drv_fail "no transaction dialog made"
    local key
    for key in Bakery Tab Baker Tab 05/12/2026 Tab 1.25 Tab C Tab F Return; do
        case $key in
        Tab | Return) xdotool key "$key" ;;
        *) xdotool type --delay 30 -- "$key" ;;
        esac
    done
    drv_shot typed-behind
    kill -CONT "$DRV_WM_PID"
    drv_check "the keys typed ahead booked the expense" drv_poll drv_gone "^$TRANSACTION\$"
    drv_shot typed-ahead-booked
    drv_check "with the details typed" saved '!de!Bakery'
    drv_check "each field as typed" eval \
        'field_is Bakery or Baker && field_is Bakery am 1.25 &&
         side_is Bakery fa Account Cheque && side_is Bakery fb Budget Food'
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

# Whether the process used under N clock ticks of processor time in a second: once it has, its
# work in hand (a large file's word lists) is done.
idle_process()
{
    local before after
    before=$(awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null) || return 1
    sleep 1
    after=$(awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null) || return 1
    ((after - before < $2))
}

# The field's value in the transaction of the details that the journal holds.
journal_field()
{
    records "$(default_file).bpu" Transaction | grep -F -- "!de!$1 " | head -n 1 |
        grep -o -- "!$2![^ ]*" | head -n 1 | cut -d'!' -f3
}

# A booking typed at once after E, at the delay (ms) between keys, with the details and the
# organisation, while the dialog of a large file is still filling its word lists. Each of the
# four fields gets what was typed into it, and the focus stays where the typing left it: a digit
# typed once the program is idle ends the amount (12.346, kept as 12.35), and the Tabs after it go
# to the account and the budget, where End takes the last. CHECK is drv_check, or drv_known for
# a fault not yet mended.
typed_ahead()
{
    local check=$1 delay=$2 details=$3 organisation=$4
    local what="$details at $delay ms a key" name=${details// /-}
    drv_activate
    xdotool key --clearmodifiers e \
        type --delay "$delay" "$details"$'\t'"$organisation"$'\t1-Dec-2026\t12.34'
    drv_wait_window "$TRANSACTION" || return 1
    drv_poll idle_process "$DRV_PID" 5 || drv_fail "the program did not settle in the dialog"
    drv_shot "$name-typed"
    drv_type 6
    drv_keys Tab End Tab End Return
    if ! drv_poll drv_gone "^$TRANSACTION\$"; then
        drv_shot "$name-refused"
        "$check" "$what: booked" false
        return 1
    fi
    drv_shot "$name-booked"
    main_window || return 1
    drv_check "$what: in the journal" drv_poll has_text "$(default_file).bpu" "!de!$details"
    # The date's day and month count from 0, after the time of day.
    "$check" "$what: each field as typed" eval \
        '[[ "$(journal_field "$details" or)" == "$organisation" &&
            "$(journal_field "$details" tm)" =~ ^[0-9]{6}001102026 &&
            "$(journal_field "$details" am)" == 12.35 &&
            "$(journal_field "$details" fa)" == "$account" &&
            "$(journal_field "$details" fb)" == "$budget" ]]'
}

# Typing ahead on a file of a million transactions (LARGE_TRANSACTIONS), whose dialog takes its
# longest to fill its word lists while the keys come: E and at once "Timed expense", Tab,
# "Timing", Tab, "1-Dec-2026", Tab, "12.34" at 40 ms a key, then other words at 20 ms a key, and
# the first words again, which the word lists now hold. LARGE_FILE_MAKER is the program that
# writes the file (bench_Finance). The bookings are checked in the journal: a save of the file
# would take longer than the rest.
scenario_largefile()
{
    drv_env largefile
    local transactions=${LARGE_TRANSACTIONS:-1000000}
    mkdir -p "$DRV_DOCS/OrvalinFinance"
    if ! "${LARGE_FILE_MAKER:?}" --make-file="$(default_file)" --transactions="$transactions" \
        >"$DRV_ENV/make.out" 2>&1; then
        drv_fail "no file of $transactions transactions made"
        return
    fi
    drv_start
    main_window || return
    drv_poll idle_process "$DRV_PID" 5 || drv_fail "the program did not settle after the open"
    drv_shot opened
    local account budget
    account=$(account_id 'Account 1')
    budget=$(record_id Budget 'Budget 9')
    typed_ahead drv_check 40 'Timed expense' Timing || return
    typed_ahead drv_check 20 'Quick expense' Quickly || return
    # Its word lists now hold the organisation typed: its popup, opened by the keys typed ahead,
    # takes neither the focus nor the keys after them.
    typed_ahead drv_check 40 'Timed expense again' Timing
    drv_kill
    # The file is large; the screenshots and the journal stay.
    rm -f "$(default_file)"
}

# The comma-decimal locale: the program's amounts stay in its own form, "$" and a decimal point,
# in the dialog, the lists and the files.
scenario_locale()
{
    drv_env locale
    local german=de_DE.UTF-8
    if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
        drv_fail "the locale $german is not there (./test.sh generates it)"
        return
    fi
    LC_ALL=$german LANG=$german drv_start
    main_window || return
    drv_check "the program runs under $german" \
        grep -qz "^LC_ALL=$german\$" "/proc/$DRV_PID/environ"
    new_account Cheque
    new_budget Food
    # A decimal comma is no decimal point to the program: "12,50" is refused, the dialog keeps it.
    drv_keys e
    drv_wait_window "$TRANSACTION" || return
    fill_transaction Kaffee Cafe "$(day_typed 0)" '12,50' C F
    drv_keys Return
    refused comma-amount || return
    # The focus stays in the budget, two fields below the amount.
    drv_keys shift+Tab shift+Tab ctrl+a
    drv_type 12.505
    drv_shot point-amount
    drv_keys Return
    drv_wait_gone "$TRANSACTION"
    drv_check "the amount is saved" saved '!de!Kaffee'
    drv_check "in whole cents with a decimal point" field_is Kaffee am 12.51
    # Amounts are read alike in every locale: three digits after a comma are thousands.
    book e thousands Kuchen Cafe "$(day_typed 1)" '3,456' C F || return
    drv_check "the second amount is saved" saved '!de!Kuchen'
    drv_check "a comma before three digits groups thousands, as in any locale" \
        field_is Kuchen am 3456.00
    click_account 0
    drv_shot account
    drv_click "${SUMMARY_TAB[@]}"
    SUMMARY_BREAKDOWN= SUMMARY_REPORT=Total SUMMARY_CUMULATIVE=1 SUMMARY_AGGREGATE=0
    breakdown 3 || return
    drv_shot summary
    summary_checked "under $german, Monthly by month" summary Cheque \
        "$(day_iso 0)|12.51|Cheque|
$(day_iso 1)|$(field Kuchen am)|Cheque|" || return
    quit_program
    drv_check "exit 0" test "$DRV_STATUS" = 0
}

run_scenarios bookkeeping reconcile edits closing namesakes summary typeahead locale columns -- "$@"
