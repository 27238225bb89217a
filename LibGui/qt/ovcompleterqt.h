#pragma once

#include <QCompleter>
#include <QStringList>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Orvalin {

// Completions for a one-line field. Without separators the choices are matched against the whole
// field; with them the field holds several words and the word after the last separator is
// completed while the text before it is kept.
class OvCompleterQt : public QCompleter
{
public:
    explicit OvCompleterQt(QObject* parent = nullptr);
    // The copy has a completion list of its own, filled like the other's, so it completes alike.
    OvCompleterQt(const OvCompleterQt& other);
    ~OvCompleterQt() override;

    // Separators and choices emptied; the completion list is left as it is.
    void reset();
    // Separators and choices; the completion list is not touched.
    OvCompleterQt& operator=(const OvCompleterQt& other);
    bool operator==(const OvCompleterQt& other) const;
    bool operator!=(const OvCompleterQt& other) const { return !(*this == other); }

    // With separators the choices are added, trimmed and split into words, to what is held
    // already; without them they replace it exactly. The completion list becomes the start list.
    // The popup and its window are made then, before anything is typed (make_popup).
    void set_choices(const std::vector<std::string>& choices, const std::string& separators);
    // The choices exactly, without separators, shared with the caller's list: a list of a
    // million texts is taken without a copy.
    void set_choices(const QStringList& choices);
    // Rebuilds the completion list for the field's text; true when the word being completed
    // follows a separator.
    bool update_completions(const std::string& text);
    void set_model_list(const std::vector<std::string>& list);
    // The popup then opens clear of the widget (the next field of a form, which the user fills
    // after this one): below it where the screen has room, else above the completed field.
    // Null (the default) leaves the popup where the toolkit puts it.
    void set_popup_clear_of(QWidget* widget);

    // Appends the trimmed word unless it is empty or already listed.
    static void add_unique(std::vector<std::string>& list, std::string& word);
    // add_unique for each piece of the text between separators, in order.
    static void add_words(std::vector<std::string>& list, const std::string& text,
                          const std::string& separators);

    virtual std::ostream& dump(std::ostream& out, int indent) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Made by the toolkit at the first completion, the popup's window would take in the window
    // system's pending events while that key is handled: keys typed ahead then run inside it,
    // out of their order, while the focus is half moved.
    void make_popup();
    // The completion list becomes the start list, and the popup is made.
    void show_start_choices();
    // Whether the completed field is its window's focus: the popup is shown only then.
    bool has_field_focus() const;
    // Moves the shown popup off the widget it must keep clear of.
    void place_popup();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvCompleterQt& completer);

} // namespace Orvalin
