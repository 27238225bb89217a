#pragma once

#include "ovdefinitioneditqt.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class OvObjectSpec;

// The modal editor of an object specification: its name and text, the text checked by "&Build"
// by resolving the specification (parsed, then its inherited and child specifications looked
// up) and the failing line marked; OK only while it resolves.
class OvSpecEditQt : public OvDefinitionEditQt
{
    Q_OBJECT

public:
    OvSpecEditQt(OvDatabase* database, OvObjectSpec* spec, QWidget* parent = nullptr);
    // The same database and specification, a form of its own and a copy of the results.
    OvSpecEditQt(const OvSpecEditQt& other);
    ~OvSpecEditQt() override;

    OvSpecEditQt& operator=(const OvSpecEditQt& other);
    bool operator==(const OvSpecEditQt& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;

    // Edits the specification of that id; with id -1 a copy of the one cloneId names (named
    // after it with "Copy" appended), or with both -1 a new one, added first with a commit of
    // its own ("Add objectspec") and deleted again when the dialog is cancelled. OK commits
    // "Edit objectspec"; Cancel on an existing specification restores it, resolved, and applies
    // all specifications again. *out receives the specification, or null when none was found or
    // a new one was dropped.
    static int edit(OvDatabase* database, int id, int cloneId, OvObjectSpec** out,
                    QWidget* parent = nullptr);

public slots:
    void on_specNameField_textChanged(const QString& text);
    void on_specDetails_textChanged();
    void on_okButton_pressed();
    void on_cancelButton_pressed();
    void on_helpButton_pressed();
    void on_buildButton_pressed();

protected:
    std::string get_definition_name() const override;
    std::string get_definition_text() const override;
    void set_definition_name(const std::string& name) override;
    void set_definition_text(const std::string& text) override;
    int check_text(int* line) override;

private:
    void setup_ui();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvSpecEditQt& editor);

} // namespace Orvalin
