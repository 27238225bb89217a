#pragma once

#include "ovdialogqt.h"
#include "ovptrarray.h"
// Complete wherever the dialog is: its array of pages is made and destroyed with it.
#include "ovsettingsformqt.h"

#include <QString>

#include <iosfwd>
#include <string>

class QDialogButtonBox;
class QTabWidget;

namespace Orvalin {

class OvFormQt;

// One setting of the settings dialog's first tab: a key of the settings store, shown as one
// field of the form under its label.
struct OvSettingEntry {
    static constexpr int kCheckBox = 2; // any other type is a text field

    std::string tag;   // the settings-store key
    std::string label; // shown beside the field, and the field's name in the form
    std::string value; // read from the store when added, then every change the user makes
    int type = 0;
    int browseType = 0; // the form item's browse type
};

// The settings dialog, "Preferences": a first tab "Settings" with one field per setting entry,
// then the pages added by the caller. OK writes every entry to the settings store and applies
// every page, in order; a failure is shown at once and leaves the dialog open, with what came
// before it written or applied. Cancel writes nothing. Help shows the help page, once one is
// set. Configure it with add_setting, add_page and set_help_page, then run it once.
class OvSettingsQt : public OvDialogQt
{
    Q_OBJECT

public:
    explicit OvSettingsQt(QWidget* parent = nullptr);
    // The same parent; entries, pages and help page are not copied.
    OvSettingsQt(const OvSettingsQt& other);
    // Deletes the entries; the pages go with the dialog's widgets.
    ~OvSettingsQt() override;

    OvSettingsQt& operator=(const OvSettingsQt& other);
    bool operator==(const OvSettingsQt& other) const;

    // Forgets the help page and connects the form's changes to the entries.
    void reset(bool all);

    std::ostream& dump(std::ostream& out, int indent) const override;

    // The entry's value is the one the settings store holds for tag, empty when none.
    void add_setting(const std::string& tag, const std::string& label, int type, int browseType);
    // The dialog's tab widget takes the page as its last tab.
    int add_page(OvSettingsFormQt* page, const std::string& title);
    // Adds the Help button; an empty page gives a button that does nothing.
    int set_help_page(const std::string& page);
    // Builds the first tab's fields and loads the pages, stopping at the first failure. Without
    // entries the first tab is hidden and the first page is current.
    int build_form();
    // Builds and runs the dialog; OvErrC_ok after OK and after Cancel alike, a failure of
    // build_form without showing the dialog.
    int run();

private slots:
    void form_modified(const QString& tag, const QString& value);
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_buttonBox_helpRequested();

private:
    OvPtrArray<OvSettingEntry> m_settings{true};
    OvPtrArray<OvSettingsFormQt> m_form{false};
    std::string m_helpPage;
    QTabWidget* m_tabWidget;
    OvFormQt* m_formWidget;
    QDialogButtonBox* m_buttonBox;
};

std::ostream& operator<<(std::ostream& out, const OvSettingsQt& settings);

} // namespace Orvalin
