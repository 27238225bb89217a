/*
 * Completes words in a text field, also after a separator inside the text. set_choices stores two
 * lists, one for the start of the field and one for the words after a separator, and shows the
 * first. update_completions then rebuilds the shown list for the text typed so far, with
 * everything before the current word put in front of each candidate, since the completer matches
 * whole texts. The event filter keeps the popup from holding back keys once the field has lost the
 * focus, and moves it off a widget that must stay visible.
 */
#include "ovcompleterqt.h"
#include "ovdump.h"
#include "textutils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QScreen>
#include <QStringListModel>
#include <QWidget>

#include <algorithm>
#include <ostream>

namespace Orvalin {

// The word lists are what copying and comparing look at. The two pointers belong to one
// completer's popup and are not copied; as QPointers they turn null when their widget is deleted.
struct OvCompleterQt::Impl {
    std::string m_separators;
    QStringList m_startChoices;
    QStringList m_inlineChoices;
    // The widget the popup keeps clear of, and the popup that it was set for.
    QPointer<QWidget> m_clearOf;
    QPointer<QWidget> m_placedPopup;
};

namespace {

void trim(std::string& text)
{
    ov_clean_whitespace(text, false, false, true, true);
}

std::vector<std::string> to_strings(const QStringList& texts)
{
    std::vector<std::string> strings;
    strings.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        strings.push_back(ov_from_qstring(text));
    return strings;
}

QStringList to_texts(const std::vector<std::string>& strings)
{
    QStringList texts;
    texts.reserve(static_cast<int>(strings.size()));
    for (const std::string& text : strings)
        texts.append(ov_to_qstring(text));
    return texts;
}

} // namespace

// Starting from a string list, even an empty one, makes QCompleter create a QStringListModel,
// which the casts of model() below depend on.
OvCompleterQt::OvCompleterQt(QObject* parent)
    : QCompleter(QStringList(), parent), m_impl(std::make_unique<Impl>())
{
}

// The copy has no parent, so its creator owns it. Assignment leaves the model alone, which is why
// the list now shown is copied separately.
OvCompleterQt::OvCompleterQt(const OvCompleterQt& other)
    : QCompleter(QStringList(), nullptr), m_impl(std::make_unique<Impl>())
{
    *this = other;
    auto* mine = qobject_cast<QStringListModel*>(model());
    auto* theirs = qobject_cast<QStringListModel*>(other.model());
    if (mine && theirs)
        mine->setStringList(theirs->stringList());
}

OvCompleterQt::~OvCompleterQt() = default;

// Clears the stored choices but not the model, so the list shown stays until choices are set or
// updated again.
void OvCompleterQt::reset()
{
    Impl& d = *m_impl;
    d.m_separators.clear();
    d.m_startChoices.clear();
    d.m_inlineChoices.clear();
}

OvCompleterQt& OvCompleterQt::operator=(const OvCompleterQt& other)
{
    if (this != &other) {
        m_impl->m_separators = other.m_impl->m_separators;
        m_impl->m_startChoices = other.m_impl->m_startChoices;
        m_impl->m_inlineChoices = other.m_impl->m_inlineChoices;
    }
    return *this;
}

bool OvCompleterQt::operator==(const OvCompleterQt& other) const
{
    return m_impl->m_separators == other.m_impl->m_separators &&
           m_impl->m_startChoices == other.m_impl->m_startChoices &&
           m_impl->m_inlineChoices == other.m_impl->m_inlineChoices;
}

// Trims the caller's string in place, then drops it if it is empty or already listed. The order of
// first appearance is kept.
void OvCompleterQt::add_unique(std::vector<std::string>& list, std::string& word)
{
    trim(word);
    if (word.empty() || std::find(list.begin(), list.end(), word) != list.end())
        return;
    list.push_back(word);
}

void OvCompleterQt::add_words(std::vector<std::string>& list, const std::string& text,
                              const std::string& separators)
{
    std::string piece;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            add_unique(list, piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece has no separator after it and is added here. "red, green,red" split at commas
    // gives red and green.
    add_unique(list, piece);
}

void OvCompleterQt::set_choices(const std::vector<std::string>& choices,
                                const std::string& separators)
{
    // Without separators the new choices replace the old ones; with separators they are added to
    // those already stored.
    if (separators.empty()) {
        set_choices(to_texts(choices));
        return;
    }
    Impl& d = *m_impl;
    d.m_separators = separators;
    std::vector<std::string> start = to_strings(d.m_startChoices);
    std::vector<std::string> inlined = to_strings(d.m_inlineChoices);
    for (const std::string& choice : choices) {
        // A copy, because add_unique trims the string it is given. The choice "red, green" puts
        // itself, red and green into the start list, but just red and green into the inline list.
        std::string whole = choice;
        add_unique(start, whole);
        add_words(start, choice, separators);
        add_words(inlined, choice, separators);
    }
    d.m_startChoices = to_texts(start);
    d.m_inlineChoices = to_texts(inlined);
    show_start_choices();
}

// Both lists are set although there is no separator, so an earlier call with separators leaves
// nothing behind.
void OvCompleterQt::set_choices(const QStringList& choices)
{
    Impl& d = *m_impl;
    d.m_separators.clear();
    d.m_startChoices = choices;
    d.m_inlineChoices = choices;
    show_start_choices();
}

void OvCompleterQt::show_start_choices()
{
    if (auto* strings = qobject_cast<QStringListModel*>(model()))
        strings->setStringList(m_impl->m_startChoices);
    make_popup();
}

bool OvCompleterQt::update_completions(const std::string& text)
{
    auto* list = qobject_cast<QStringListModel*>(model());
    if (!list)
        return false;
    // Choosing a candidate puts it into the field; the list must survive that choice.
    if (list->stringList().contains(ov_to_qstring(text)))
        return false;

    const Impl& d = *m_impl;
    // With the separators "," and the text "red, gr" this finds position 3. The word is "gr", the
    // prefix "red, ", and the choice green becomes the candidate "red, green". With no separators
    // set nothing is found, and the whole text is the word.
    const size_t separator = text.find_last_of(d.m_separators);
    const bool afterSeparator = separator != std::string::npos;
    std::string word = afterSeparator ? text.substr(separator + 1) : text;
    trim(word);
    // Blanks typed after the separator stay in the prefix, so candidates keep them.
    const std::string prefix = text.substr(0, text.size() - word.size());

    // Stays empty while there is no word, so right after a separator nothing is offered.
    QStringList candidates;
    if (!word.empty()) {
        const QStringList& source = afterSeparator ? d.m_inlineChoices : d.m_startChoices;
        const QString before = ov_to_qstring(prefix);
        candidates.reserve(source.size());
        for (const QString& choice : source)
            candidates.append(before + choice);
    }
    list->setStringList(candidates);
    return afterSeparator;
}

// Replaces just the list shown. The stored choices stay, and the next update_completions builds
// its list from them again.
void OvCompleterQt::set_model_list(const std::vector<std::string>& list)
{
    if (auto* strings = qobject_cast<QStringListModel*>(model()))
        strings->setStringList(to_texts(list));
}

// Asking for winId forces the popup's native window into being now instead of at its first
// showing.
void OvCompleterQt::make_popup()
{
    // Only a program with windows shows a popup.
    if (completionMode() != QCompleter::InlineCompletion &&
        qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        popup()->winId();
}

// Passing null ends the placing, since the event filter then has no popup to compare with.
void OvCompleterQt::set_popup_clear_of(QWidget* widget)
{
    Impl& d = *m_impl;
    d.m_clearOf = widget;
    // The toolkit makes its popup at the first completion otherwise; it is watched from now on.
    d.m_placedPopup = widget != nullptr ? popup() : nullptr;
}

bool OvCompleterQt::has_field_focus() const
{
    QWidget* field = widget();
    // Asks the window which child holds its focus. hasFocus would also depend on which window is
    // active, and a shown popup can change that.
    return field != nullptr && field->window()->focusWidget() == field;
}

bool OvCompleterQt::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The popup takes every key while it is shown and gives it to the field: once the focus has
    // moved on (keys typed ahead and handed straight to the focus) or before the completion
    // comes, it would take the keys meant for the next field. It goes then, and the focus stays.
    if (watched == widget() && type == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !has_field_focus())
        popup()->hide();
    // Null for the field itself and for anything that is not an item view, so the checks below
    // concern the popup alone.
    auto* shown = watched != widget() ? qobject_cast<QAbstractItemView*>(watched) : nullptr;
    if (shown != nullptr && type == QEvent::Show)
        shown->setFocusProxy(widget());
    // The window system may activate the popup once it has gone: the toolkit would then give the
    // focus to the popup's proxy, the field, from under the keys. The field's window takes the
    // activation back and the focus it had.
    if (shown != nullptr && type == QEvent::WindowActivate && !shown->isVisible()) {
        // Removed before the activation can pass through it to the field; the next Show sets it
        // again.
        shown->setFocusProxy(nullptr);
        if (widget() != nullptr)
            widget()->window()->activateWindow();
    }
    if (shown != nullptr && !has_field_focus()) {
        if (type == QEvent::ShowToParent) {
            shown->hide();
            return false;
        }
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress ||
            type == QEvent::KeyRelease) {
            // The key goes to the widget that now has the focus, and true stops it here, so the
            // completer does not pass it to the field as well.
            shown->hide();
            QWidget* focus = widget() != nullptr ? widget()->window()->focusWidget() : nullptr;
            if (focus != nullptr)
                QCoreApplication::sendEvent(focus, event);
            return true;
        }
    }
    // The base class goes first, so the popup is placed after the completer has dealt with the
    // event.
    const bool eaten = QCompleter::eventFilter(watched, event);
    if (!eaten && watched == m_impl->m_placedPopup &&
        (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize))
        place_popup();
    return eaten;
}

// Moving the popup sends a Move event that leads back here. That ends by itself: below the widget
// the two no longer overlap, and above the field the same position is asked for again, which
// changes nothing.
void OvCompleterQt::place_popup()
{
    QWidget* shown = m_impl->m_placedPopup;
    QWidget* clearOf = m_impl->m_clearOf;
    QWidget* field = widget();
    if (shown == nullptr || clearOf == nullptr || field == nullptr || !clearOf->isVisible() ||
        clearOf == field)
        return;
    // Screen coordinates, like the geometry of the popup, which is a window of its own.
    const QRect keep(clearOf->mapToGlobal(QPoint(0, 0)), clearOf->size());
    const QRect at = shown->geometry();
    if (!at.intersects(keep))
        return;
    const QRect screen = shown->screen()->availableGeometry();
    // Below the widget if the popup fits, else above the field. With a bottom edge at 500, a
    // height of 200 and a screen ending at 1079, 700 fits and the popup goes to 501. With the edge
    // at 950 it does not fit, and a field at 900 puts the popup at 700.
    if (keep.bottom() + at.height() < screen.bottom())
        shown->move(at.x(), keep.bottom() + 1);
    else
        shown->move(at.x(), field->mapToGlobal(QPoint(0, 0)).y() - at.height());
}

std::ostream& OvCompleterQt::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump("OvCompleterQt", out, indent);
    dump.entry("impl->m_separators", d.m_separators);
    for (int i = 0; i < d.m_startChoices.size(); ++i)
        dump.entry("impl->m_startChoices", ov_from_qstring(d.m_startChoices[i]), i);
    for (int i = 0; i < d.m_inlineChoices.size(); ++i)
        dump.entry("impl->m_inlineChoices", ov_from_qstring(d.m_inlineChoices[i]), i);
    return dump.flush();
}

std::ostream& operator<<(std::ostream& out, const OvCompleterQt& completer)
{
    return completer.dump(out, 0);
}

} // namespace Orvalin
