"""Checks a summary exported from the finance program's Summary tab against the table worked out
by hand from the booked transactions, reading the file with the standard CSV reader.

    summary_csv.py FILE TODAY BREAKDOWN REPORT CUMULATIVE AGGREGATE NAMES BOOKED

TODAY is YYYY-MM-DD; CUMULATIVE and AGGREGATE are 0 or 1; NAMES the names of the rows, one a
line; BOOKED the transactions, one a line: "YYYY-MM-DD|amount|from|to", from and to the names
of the sides (empty for none). A transaction is dated at midnight. It prints what differs and
answers 1, or answers 0 when the file is the expected table: an empty first header field, one
empty field after the last of each line, the rows in name order with TOTAL last.
"""

import calendar
import csv
import datetime
import sys

TOTAL = "TOTAL"  # the program's label, kept last whatever the names


def add_months(day, months):
    index = day.year * 12 + day.month - 1 + months
    year, month = divmod(index, 12)
    month += 1
    return day.replace(year=year, month=month,
                       day=min(day.day, calendar.monthrange(year, month)[1]))


def step_back(base, first, months):
    """The first base less n times the step (n from 1) that lies before the first day."""
    n = 1
    while add_months(base, -n * months) >= first:
        n += 1
    return add_months(base, -n * months)


def periods(breakdown, first, today):
    """The start days of the columns and their titles; the last column ends after today."""
    tomorrow = today + datetime.timedelta(days=1)
    if breakdown == "Daily":
        starts = [first + datetime.timedelta(days=i) for i in range((today - first).days + 1)]
        return starts, [d.strftime("%d-%b-%y") for d in starts]
    if breakdown == "Weekly":
        monday = first - datetime.timedelta(days=first.weekday())
        starts = []
        while monday <= today:
            starts.append(monday)
            monday += datetime.timedelta(days=7)
        return starts, [d.strftime("%d-%b-%y") for d in starts]
    months = 1 if breakdown.startswith("Monthly") else 12
    if breakdown == "Monthly by month":
        base, end, title = today.replace(day=1), add_months(today.replace(day=1), 1), "%b-%Y"
    elif breakdown == "Yearly by year":
        base, end, title = today.replace(month=1, day=1), today.replace(
            year=today.year + 1, month=1, day=1), "%Y"
    else:
        base, end, title = tomorrow, tomorrow, "%d-%b-%y"
    start = step_back(base, first, months)
    starts = []
    while start < end:
        starts.append(start)
        start = add_months(start, months)
    return starts, [d.strftime(title) for d in starts]


def figure(report, balance):
    if report == "Expenses Only":
        return -balance if balance < 0 else 0.0
    if report == "Income Only":
        return balance if balance >= 0 else 0.0
    return balance


def word_byte(byte):
    return chr(byte).isascii() and chr(byte).isalnum() or byte >= 0x80


def group_prefixes(labels):
    """The leading parts, up to a byte that is no letter or digit, that several labels share."""
    encoded = [label.encode() for label in labels]
    prefixes = set()
    for label in encoded:
        last = 0
        for end in range(1, len(label) + 1):
            if word_byte(label[end - 1]):
                continue
            count = sum(1 for other in encoded if other.startswith(label[:end]))
            if count < 2 or count == last:
                continue
            last = count
            prefixes.add(label[:end])
    return sorted(prefixes)


def expected_table(today, breakdown, report, cumulative, aggregate, names, booked):
    first = min(day for day, _, _, _ in booked)
    starts, titles = periods(breakdown, first, today)
    rows = {}
    for name in names:
        cells = []
        for i, start in enumerate(starts):
            end = starts[i + 1] if i + 1 < len(starts) else datetime.date.max
            balance = sum((amount if to == name else 0) - (amount if side == name else 0)
                          for day, amount, side, to in booked if start <= day < end)
            cells.append(figure(report, round(balance, 2)))
        if cumulative:
            cells = [round(sum(cells[:i + 1]), 2) for i in range(len(cells))]
        rows[name] = cells
    rows[TOTAL] = [round(sum(column), 2) for column in zip(*rows.values())]
    if aggregate:
        labels = list(rows)
        for prefix in group_prefixes(labels):
            members = [rows[label] for label in labels if label.encode().startswith(prefix)]
            rows[prefix.decode()] = [round(sum(column), 2) for column in zip(*members)]
    order = sorted((label for label in rows if label != TOTAL), key=str.encode) + [TOTAL]
    return titles, [(label, rows[label]) for label in order]


def main():
    path, today, breakdown, report, cumulative, aggregate, names, booked = sys.argv[1:]
    today = datetime.date.fromisoformat(today)
    names = [line for line in names.split("\n") if line]
    transactions = []
    for line in filter(None, booked.split("\n")):
        day, amount, side, to = line.split("|")
        transactions.append((datetime.date.fromisoformat(day), float(amount), side, to))
    titles, rows = expected_table(today, breakdown, report, cumulative == "1", aggregate == "1",
                                  names, transactions)
    with open(path, newline="", encoding="utf-8") as f:
        lines = list(csv.reader(f))
    problems = []
    if not lines or lines[0] != [""] + titles + [""]:
        problems.append("header %r, expected %r" % (lines[:1], [""] + titles + [""]))
    body = lines[1:]
    if [line[0] if line else None for line in body] != [label for label, _ in rows]:
        problems.append("labels %r, expected %r" % ([line[:1] for line in body],
                                                    [label for label, _ in rows]))
    for line, (label, cells) in zip(body, rows):
        if len(line) != len(cells) + 2 or line[-1] != "":
            problems.append("line %r has %d fields, not %d ending in an empty one"
                            % (line[:3], len(line), len(cells) + 2))
            continue
        for title, text, value in zip(titles, line[1:-1], cells):
            if text != "%.2f" % (value + 0.0):
                problems.append("%s %s: %r, expected %.2f" % (label, title, text, value))
    for problem in problems[:12]:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


main()
