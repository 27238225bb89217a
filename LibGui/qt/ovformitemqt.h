#pragma once

#include <QObject>
#include <QString>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class QGridLayout;
class QWidget;

namespace Orvalin {

// One labelled field of a generated form, shown as a row of its grid: the label in column 0, a
// text field with completion, a combo box of choices, a check box or a read-only text in
// column 1, and a "..." button in column 2 when a browse type is set. Every change the user makes
// is reported by value_changed with the label as the field's name; the item does not keep it.
class OvFormItemQt : public QObject
{
    Q_OBJECT

public:
    enum Kind { kTextField = 0, kComboBox = 1, kCheckBox = 2, kReadOnly = 3 };
    enum BrowseType { kNoBrowse = 0, kBrowseFile = 1 };
    // The width of a field until its form gives it the form's own; a form starts with it too.
    static constexpr int kDefaultFieldWidth = 100;

    OvFormItemQt(const std::string& label, const std::string& value, bool blankChoice,
                 bool uniqueChoices);
    // A copy has no widgets and no choice options.
    OvFormItemQt(const OvFormItemQt& other);
    // Deletes the widgets the item built.
    ~OvFormItemQt() override;

    // Copies everything but the choice options, the kind and the widgets.
    OvFormItemQt& operator=(const OvFormItemQt& other);
    // Compares what operator= copies.
    bool operator==(const OvFormItemQt& other) const;
    bool operator!=(const OvFormItemQt& other) const { return !(*this == other); }

    void set_label(const std::string& label);
    const std::string& get_label() const;
    // Shown at the next build.
    void set_value(const std::string& value);
    const std::string& get_value() const;
    // Reaches only a text field built afterwards.
    void set_completions(const std::vector<std::string>& choices, const std::string& separators);
    void add_choice(const std::string& text);
    int get_choice_count() const;
    // The empty text outside 0 .. count - 1.
    std::string get_choice(int index) const;
    int sort_choices();
    void set_field_width(int width);
    int get_field_width() const;
    void set_field_height(int height);
    int get_field_height() const;
    void set_checkbox(bool checkbox);
    bool get_checkbox() const;
    void set_readonly(bool readonly);
    bool get_readonly() const;
    void set_browse_type(int type);
    int get_browse_type() const;

    // Creates the row's widgets on parent (placed in layout at row when one is given) or
    // refreshes them from the value; a field that has keyboard focus keeps what the user typed.
    int build_widgets(QWidget* parent, QGridLayout* layout, int row);
    int build_line_edit(QWidget* parent, QGridLayout* layout, int row);
    int build_combo(QWidget* parent, QGridLayout* layout, int row);
    int build_checkbox(QWidget* parent, QGridLayout* layout, int row);
    int build_readonly(QWidget* parent, QGridLayout* layout, int row);
    // False when the item has no field that takes focus.
    bool set_focus();

    virtual std::ostream& dump(std::ostream& out, int indent) const;

signals:
    void value_changed(const QString& field, const QString& value);

public slots:
    void on_field_modified(const QString& text);
    void on_combo_modified(int selectedIndex);
    void on_check_modified(int state);
    void on_browse();

private:
    void reset();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvFormItemQt& item);

} // namespace Orvalin
