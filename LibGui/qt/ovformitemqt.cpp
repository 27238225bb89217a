/*
 * Turns the settings of one form field into a row of widgets and brings that row up to date on
 * later calls. build_widgets picks a kind from the settings, removes the field of any other kind
 * and calls the matching build method, which creates its widget if there is none and then fills it
 * from the stored value. A change in the widget goes through a slot to value_changed, while the
 * stored value waits for set_value. A refresh blocks the item's own signals, so it is not mistaken
 * for user input. Choices and completions are read when their widget is created and so must be set
 * before that.
 */
#include "ovformitemqt.h"
#include "ovcompleterqt.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "ovlineeditqt.h"
#include "ovptrarray.h"
#include "textutils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <ostream>

namespace Orvalin {

namespace {

constexpr int kDefaultFieldHeight = -1; // no height asked for
constexpr int kLabelColumn = 0;
constexpr int kFieldColumn = 1;
constexpr int kBrowseColumn = 2;

// The widgets are children of the form; guarded pointers keep the item from deleting one twice
// when the form's widget part goes first.
template <class W> void delete_widget(QPointer<W>& widget)
{
    // A widget that its parent has already destroyed reads as null here, and deleting null does
    // nothing.
    delete widget.data();
    widget = nullptr;
}

void place(QGridLayout* layout, QWidget* widget, int row, int column)
{
    // Without a layout the widget is still a child of its parent, but the caller has to position
    // it.
    if (layout)
        layout->addWidget(widget, row, column);
}

} // namespace

struct OvFormItemQt::Impl {
    // Also the field's key: it goes out with each change and is what a form searches by, so
    // underscores stay in it.
    std::string m_label;
    // What the next build shows. The user's edits do not arrive here, so unless the owner passes
    // them to set_value, a rebuild without focus puts the old text back.
    std::string m_value;
    // Built with true to own its strings, which add_choice allocates and nothing here deletes.
    OvPtrArray<std::string> m_choice{true};
    // A template: its contents are copied into the text field's completer when that field is
    // created.
    OvCompleterQt m_completer;
    // Read only while the choice list is still empty, so it affects the first add_choice.
    bool m_blankChoice = false;
    bool m_uniqueChoices = false;
    bool m_checkbox = false;
    bool m_readonly = false;
    int m_fieldWidth = kDefaultFieldWidth;
    int m_fieldHeight = kDefaultFieldHeight;
    int m_browseType = kNoBrowse;
    // Decided afresh by every build_widgets; the value set here only stands until then.
    int m_kind = kTextField;
    // At most one of the four field widgets exists after a build, beside the label and the
    // optional button.
    QPointer<QLabel> m_labelWidget;
    QPointer<OvLineEditQt> m_lineEdit;
    QPointer<QComboBox> m_combo;
    QPointer<QCheckBox> m_checkBox;
    QPointer<QPushButton> m_browseButton;
    QPointer<QLabel> m_readonlyText;
};

OvFormItemQt::OvFormItemQt(const std::string& label, const std::string& value, bool blankChoice,
                           bool uniqueChoices)
    : QObject(nullptr), m_impl(std::make_unique<Impl>())
{
    reset();
    m_impl->m_label = label;
    m_impl->m_value = value;
    m_impl->m_blankChoice = blankChoice;
    m_impl->m_uniqueChoices = uniqueChoices;
}

// The QObject part is built new, so the copy has no parent and none of the source's signal
// connections.
OvFormItemQt::OvFormItemQt(const OvFormItemQt& other)
    : QObject(nullptr), m_impl(std::make_unique<Impl>())
{
    reset();
    *this = other;
}

OvFormItemQt::~OvFormItemQt()
{
    Impl& d = *m_impl;
    delete_widget(d.m_labelWidget);
    delete_widget(d.m_lineEdit);
    delete_widget(d.m_combo);
    delete_widget(d.m_checkBox);
    delete_widget(d.m_browseButton);
    delete_widget(d.m_readonlyText);
}

// Drops the widget pointers without deleting the widgets, so it suits only an item that has built
// none, as in the constructors.
void OvFormItemQt::reset()
{
    Impl& d = *m_impl;
    d.m_label.clear();
    d.m_value.clear();
    d.m_choice.clear();
    d.m_completer.reset();
    d.m_blankChoice = false;
    d.m_uniqueChoices = false;
    d.m_checkbox = false;
    d.m_readonly = false;
    d.m_fieldWidth = kDefaultFieldWidth;
    d.m_fieldHeight = kDefaultFieldHeight;
    d.m_browseType = kNoBrowse;
    d.m_kind = kTextField;
    d.m_labelWidget = nullptr;
    d.m_lineEdit = nullptr;
    d.m_combo = nullptr;
    d.m_checkBox = nullptr;
    d.m_browseButton = nullptr;
    d.m_readonlyText = nullptr;
}

// Widgets already built here stay and show the old settings until the next build_widgets.
OvFormItemQt& OvFormItemQt::operator=(const OvFormItemQt& other)
{
    if (this == &other)
        return *this;
    Impl& d = *m_impl;
    const Impl& o = *other.m_impl;
    d.m_label = o.m_label;
    d.m_value = o.m_value;
    d.m_choice = o.m_choice;
    d.m_completer = o.m_completer;
    d.m_checkbox = o.m_checkbox;
    d.m_readonly = o.m_readonly;
    d.m_fieldWidth = o.m_fieldWidth;
    d.m_fieldHeight = o.m_fieldHeight;
    d.m_browseType = o.m_browseType;
    return *this;
}

// The choice options are left out, so two equal items can still treat the next add_choice
// differently.
bool OvFormItemQt::operator==(const OvFormItemQt& other) const
{
    const Impl& d = *m_impl;
    const Impl& o = *other.m_impl;
    return ov_same_items(d.m_choice, o.m_choice) && d.m_label == o.m_label &&
           d.m_value == o.m_value && d.m_completer == o.m_completer &&
           d.m_checkbox == o.m_checkbox && d.m_readonly == o.m_readonly &&
           d.m_fieldWidth == o.m_fieldWidth && d.m_fieldHeight == o.m_fieldHeight &&
           d.m_browseType == o.m_browseType;
}

void OvFormItemQt::set_label(const std::string& label)
{
    m_impl->m_label = label;
}
const std::string& OvFormItemQt::get_label() const
{
    return m_impl->m_label;
}
void OvFormItemQt::set_value(const std::string& value)
{
    m_impl->m_value = value;
}
const std::string& OvFormItemQt::get_value() const
{
    return m_impl->m_value;
}

void OvFormItemQt::set_completions(const std::vector<std::string>& choices,
                                   const std::string& separators)
{
    m_impl->m_completer.set_choices(choices, separators);
}

// With both options set, adding "red", "red" and "blue" gives three entries: an empty one, "red"
// and "blue".
void OvFormItemQt::add_choice(const std::string& text)
{
    OvPtrArray<std::string>& choices = m_impl->m_choice;
    // The blank entry waits for the first real choice. Added earlier, it would make the count
    // nonzero and turn an item without choices into a combo box.
    if (choices.length() == 0 && m_impl->m_blankChoice)
        choices.add(new std::string());
    // The blank entry takes part in this search, so adding an empty text first leaves one blank,
    // not two.
    if (m_impl->m_uniqueChoices)
        for (int i = 0; i < choices.length(); ++i)
            if (*choices[i] == text)
                return;
    choices.add(new std::string(text));
}

int OvFormItemQt::get_choice_count() const
{
    return m_impl->m_choice.length();
}

std::string OvFormItemQt::get_choice(int index) const
{
    if (index < 0 || index >= get_choice_count())
        return std::string();
    return *m_impl->m_choice[index];
}

// Has to run before the combo box is created, since an existing one keeps the order it was filled
// with.
int OvFormItemQt::sort_choices()
{
    int rc = m_impl->m_choice.sort();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvFormItemQt::set_field_width(int width)
{
    m_impl->m_fieldWidth = width;
}
int OvFormItemQt::get_field_width() const
{
    return m_impl->m_fieldWidth;
}
void OvFormItemQt::set_field_height(int height)
{
    m_impl->m_fieldHeight = height;
}
int OvFormItemQt::get_field_height() const
{
    return m_impl->m_fieldHeight;
}
void OvFormItemQt::set_checkbox(bool checkbox)
{
    m_impl->m_checkbox = checkbox;
}
bool OvFormItemQt::get_checkbox() const
{
    return m_impl->m_checkbox;
}
void OvFormItemQt::set_readonly(bool readonly)
{
    m_impl->m_readonly = readonly;
}
bool OvFormItemQt::get_readonly() const
{
    return m_impl->m_readonly;
}
void OvFormItemQt::set_browse_type(int type)
{
    m_impl->m_browseType = type;
}
int OvFormItemQt::get_browse_type() const
{
    return m_impl->m_browseType;
}

int OvFormItemQt::build_widgets(QWidget* parent, QGridLayout* layout, int row)
{
    Impl& d = *m_impl;
    // The order of the tests is the precedence: an item with three choices that is also read-only
    // becomes a plain text, not a combo box.
    if (d.m_readonly)
        d.m_kind = kReadOnly;
    else if (d.m_checkbox)
        d.m_kind = kCheckBox;
    else if (d.m_choice.length() > 0)
        d.m_kind = kComboBox;
    else
        d.m_kind = kTextField;

    // Only the caption is changed: "first_name" is shown as "first name", while value_changed
    // still reports "first_name".
    std::string shown = d.m_label;
    std::replace(shown.begin(), shown.end(), '_', ' ');
    const QString labelText = ov_to_qstring(shown);
    if (d.m_labelWidget) {
        if (d.m_labelWidget->text() != labelText)
            d.m_labelWidget->setText(labelText);
    } else {
        d.m_labelWidget = new QLabel(labelText, parent);
        place(layout, d.m_labelWidget, row, kLabelColumn);
    }

    // The settings may have changed since the last build. The old field goes before the new one is
    // made, as both use the same grid cell.
    if (d.m_kind != kTextField)
        delete_widget(d.m_lineEdit);
    if (d.m_kind != kComboBox)
        delete_widget(d.m_combo);
    if (d.m_kind != kCheckBox)
        delete_widget(d.m_checkBox);
    if (d.m_kind != kReadOnly)
        delete_widget(d.m_readonlyText);

    int rc = OvErrC_ok;
    // The build methods may fail by code or by exception, so both are handled, and the browse
    // button is made only after the field succeeded.
    try {
        switch (d.m_kind) {
        case kTextField:
            rc = build_line_edit(parent, layout, row);
            break;
        case kComboBox:
            rc = build_combo(parent, layout, row);
            break;
        case kCheckBox:
            rc = build_checkbox(parent, layout, row);
            break;
        default:
            rc = build_readonly(parent, layout, row);
            break;
        }
    } catch (const OvErrDetails& caught) {
        ov_err_rethrow(caught, OV_HERE);
    }
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);

    // Created once and kept, even if the browse type is later set to none; on_browse tests the
    // type again for that reason.
    if (d.m_browseType != kNoBrowse && !d.m_browseButton) {
        d.m_browseButton = new QPushButton(QStringLiteral("..."), parent);
        place(layout, d.m_browseButton, row, kBrowseColumn);
        connect(d.m_browseButton, &QPushButton::pressed, this, &OvFormItemQt::on_browse);
    }
    return OvErrC_ok;
}

int OvFormItemQt::build_line_edit(QWidget* parent, QGridLayout* layout, int row)
{
    Impl& d = *m_impl;
    if (!d.m_lineEdit) {
        d.m_lineEdit = new OvLineEditQt(parent);
        place(layout, d.m_lineEdit, row, kFieldColumn);
        // textChanged also fires for text set by code. on_browse relies on this, and the refresh
        // below has to silence it.
        connect(d.m_lineEdit, &QLineEdit::textChanged, this, &OvFormItemQt::on_field_modified);
        *d.m_lineEdit->get_completer() = d.m_completer;
    }
    // Setting the text while the user types would replace the unsaved input and move the cursor.
    if (!d.m_lineEdit->hasFocus()) {
        // Blocks the item and not the line edit: the edit's own listeners still hear the change,
        // but value_changed is not sent.
        const QSignalBlocker blocker(this);
        d.m_lineEdit->setText(ov_to_qstring(d.m_value));
    }
    return OvErrC_ok;
}

int OvFormItemQt::build_combo(QWidget* parent, QGridLayout* layout, int row)
{
    Impl& d = *m_impl;
    // The entries are read only here; choices added later do not reach an existing combo box.
    if (!d.m_combo) {
        d.m_combo = new QComboBox(parent);
        place(layout, d.m_combo, row, kFieldColumn);
        for (int i = 0; i < d.m_choice.length(); ++i)
            d.m_combo->addItem(ov_to_qstring(*d.m_choice[i]));
        d.m_combo->setEditable(false);
        // Connected after filling, so the entries going in report nothing.
        connect(d.m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &OvFormItemQt::on_combo_modified);
    }
    if (!d.m_combo->hasFocus()) {
        const QSignalBlocker blocker(this);
        const QString value = ov_to_qstring(d.m_value);
        // A value that matches no entry leaves the selection alone, which in a new box is the
        // first entry. With duplicates the last one wins: for "a", "b", "a" and the value "a" the
        // index ends at 2.
        for (int i = 0; i < d.m_combo->count(); ++i)
            if (d.m_combo->itemText(i) == value)
                d.m_combo->setCurrentIndex(i);
    }
    return OvErrC_ok;
}

int OvFormItemQt::build_checkbox(QWidget* parent, QGridLayout* layout, int row)
{
    Impl& d = *m_impl;
    if (!d.m_checkBox) {
        d.m_checkBox = new QCheckBox(parent);
        place(layout, d.m_checkBox, row, kFieldColumn);
        connect(d.m_checkBox, &QCheckBox::stateChanged, this, &OvFormItemQt::on_check_modified);
    }
    if (!d.m_checkBox->hasFocus()) {
        // Without this, loading a stored value would come back to the owner as a change made by
        // the user.
        const QSignalBlocker blocker(this);
        d.m_checkBox->setCheckState(ov_text_to_bool(d.m_value, false) ? Qt::Checked
                                                                      : Qt::Unchecked);
    }
    return OvErrC_ok;
}

int OvFormItemQt::build_readonly(QWidget* parent, QGridLayout* layout, int row)
{
    Impl& d = *m_impl;
    if (!d.m_readonlyText) {
        d.m_readonlyText = new QLabel(parent);
        place(layout, d.m_readonlyText, row, kFieldColumn);
    }
    // Needs no focus test and no signal blocking, because a label takes no typing and is connected
    // to nothing.
    d.m_readonlyText->setText(ov_to_qstring(d.m_value));
    return OvErrC_ok;
}

bool OvFormItemQt::set_focus()
{
    Impl& d = *m_impl;
    QWidget* field = nullptr;
    // build_widgets leaves at most one of these, so the order of the tests does not matter. Before
    // the first build, or for a read-only item, none exists and the answer is false.
    if (d.m_lineEdit)
        field = d.m_lineEdit;
    else if (d.m_combo)
        field = d.m_combo;
    else if (d.m_checkBox)
        field = d.m_checkBox;
    if (!field)
        return false;
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

void OvFormItemQt::on_field_modified(const QString& text)
{
    emit value_changed(ov_to_qstring(m_impl->m_label), text);
}

void OvFormItemQt::on_combo_modified(int selectedIndex)
{
    QComboBox* combo = m_impl->m_combo;
    // Qt reports index -1 when a combo box loses its selection, for example on being emptied; that
    // is no choice and is not passed on.
    if (!combo || selectedIndex < 0 || selectedIndex >= combo->count())
        return;
    emit value_changed(ov_to_qstring(m_impl->m_label), combo->itemText(selectedIndex));
}

void OvFormItemQt::on_check_modified(int state)
{
    if (!m_impl->m_checkBox)
        return;
    // Unchecked is reported as an empty text, not as "0", so receivers must read empty as off.
    emit value_changed(ov_to_qstring(m_impl->m_label),
                       state == Qt::Checked ? QStringLiteral("1") : QString());
}

void OvFormItemQt::on_browse()
{
    Impl& d = *m_impl;
    if (d.m_browseType != kBrowseFile)
        return;
    // The parent is taken from the button, since the item is no widget and does not store the
    // form.
    QWidget* parent = d.m_browseButton ? d.m_browseButton->parentWidget() : nullptr;
    // A cancelled dialog gives an empty path, which leaves the field as it was. The field is
    // tested after the dialog because events run while it is open and may remove the widget.
    const QString path = QFileDialog::getOpenFileName(parent, ov_to_qstring(d.m_label));
    // The text field reports the path as the user's change.
    if (!path.isEmpty() && d.m_lineEdit)
        d.m_lineEdit->setText(path);
}

std::ostream& OvFormItemQt::dump(std::ostream& out, int indent) const
{
    // Writes the settings that operator== compares except the completer; the choice options, kind
    // and widgets do not appear either.
    const Impl& d = *m_impl;
    OvDump dump("OvFormItemQt", out, indent);
    dump.entry("impl->m_label", d.m_label);
    dump.entry("impl->m_value", d.m_value);
    for (int i = 0; i < d.m_choice.length(); ++i)
        dump.entry("impl->m_choice", *d.m_choice[i], i);
    dump.entry("impl->m_checkbox", ov_bool_to_text(d.m_checkbox));
    dump.entry("impl->m_readonly", ov_bool_to_text(d.m_readonly));
    dump.entry("impl->m_fieldWidth", std::to_string(d.m_fieldWidth));
    dump.entry("impl->m_fieldHeight", std::to_string(d.m_fieldHeight));
    dump.entry("impl->m_browseType", std::to_string(d.m_browseType));
    return dump.flush();
}

std::ostream& operator<<(std::ostream& out, const OvFormItemQt& item)
{
    return item.dump(out, 0);
}

} // namespace Orvalin
