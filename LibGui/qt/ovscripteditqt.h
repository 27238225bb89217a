#pragma once

#include "ovdialogqt.h"

#include <iosfwd>
#include <memory>

class QAbstractButton;

namespace Orvalin {

class OvDatabase;
class OvDBObject;
class OvDBScript;

// The modal editor of one object script: its name, shortcut and text, the error of its last
// run, and a syntax check ("Build") that runs nothing. Editable, OK writes the three fields back
// into the script and clears its recorded error; read-only, the fields are disabled and Close
// stores nothing. The editor changes the script in place and makes no database edit or commit.
class OvScriptEditQt : public OvDialogQt
{
    Q_OBJECT

public:
    // The script is shown as it is, and changed on OK; the object owns it.
    OvScriptEditQt(OvDatabase* database, OvDBObject* object, OvDBScript* script, bool editable,
                   QWidget* parent = nullptr);
    // The same database, object, script and flag, a form of its own and no Build button yet.
    OvScriptEditQt(const OvScriptEditQt& other);
    ~OvScriptEditQt() override;

    OvScriptEditQt& operator=(const OvScriptEditQt& other);
    bool operator==(const OvScriptEditQt& other) const;

    // With all the dialog base's reset; nothing else.
    void reset(bool all);

    std::ostream& dump(std::ostream& out, int indent) const override;

    // Fills the fields from the script and adds the buttons (OK and Cancel, or Close, then
    // Build); the last run's error shows as "Line %d, %s". Called once, before the dialog runs.
    int load();

    // Editable: the object's script at index (a new script with index -1) is edited as a copy
    // and stored back on OK, which stamps the object, so the file counts as modified and the
    // next commit journals the script. Read-only: the script at index of the object's
    // specification is shown, and nothing is stored.
    static int edit_script(OvDatabase* database, OvDBObject* object, int index, bool editable,
                           QWidget* parent = nullptr);

public slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    void on_buttonBox_helpRequested();
    void on_buttonBox_clicked(QAbstractButton* button);

private:
    void setup_ui();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvScriptEditQt& editor);

} // namespace Orvalin
