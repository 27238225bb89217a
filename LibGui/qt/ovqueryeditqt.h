#pragma once

#include "ovdefinitioneditqt.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class OvQuery;

// The modal editor of a stored query: its name and text, the text checked by "&Build" with the
// query parser and the failing line marked; OK only while the text parses.
class OvQueryEditQt : public OvDefinitionEditQt
{
    Q_OBJECT

public:
    OvQueryEditQt(OvDatabase* database, OvQuery* query, QWidget* parent = nullptr);
    // The same database and query, a form of its own and a copy of the results.
    OvQueryEditQt(const OvQueryEditQt& other);
    ~OvQueryEditQt() override;

    OvQueryEditQt& operator=(const OvQueryEditQt& other);
    bool operator==(const OvQueryEditQt& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;

    // Edits the query of that id; with id -1 a copy of the query cloneId names (named after it
    // with "Copy" appended), or with both -1 a new one, added first with a commit of its own
    // ("Add query") and deleted again when the dialog is cancelled. OK commits
    // "Edit objectquery". *out receives the query, or null when none was found or a new one was
    // dropped.
    static int edit(OvDatabase* database, int id, int cloneId, OvQuery** out,
                    QWidget* parent = nullptr);

public slots:
    void on_queryNameField_textChanged(const QString& text);
    void on_queryDetails_textChanged();
    void on_okButton_pressed();
    void on_cancelButton_pressed();
    void on_buildButton_pressed();
    void on_helpButton_pressed();

protected:
    std::string get_definition_name() const override;
    std::string get_definition_text() const override;
    void set_definition_name(const std::string& name) override;
    void set_definition_text(const std::string& text) override;
    // Parses the text itself, not an expansion of its prompts.
    int check_text(int* line) override;

private:
    void setup_ui();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvQueryEditQt& editor);

} // namespace Orvalin
