#pragma once

#include "ovdbobject.h"
#include "ovdialogqt.h"

#include <iosfwd>
#include <memory>
#include <string>

class QLineEdit;
class QString;
class QTextBrowser;
class QTextEdit;

namespace Orvalin {

class OvDatabase;

// The object when it is live: a deleted one is kept by id as a tombstone, which no tool edits or
// shows.
template <class T> T* ov_live_object(T* object)
{
    return object && object->get_state() != OvDBObject::kStateDeleted ? object : nullptr;
}

// What the editors of the definitions a database keeps as text (object specifications, queries)
// share: a name field and a text field written into the definition as they change, a check of
// the text ("Build") that shows "Passed" or the first error's message and puts the text cursor on
// the failing line, OK only while the text checks, and the edit of a definition inside the
// database's edit protocol. A derived editor supplies its form and the definition's accessors.
class OvDefinitionEditQt : public OvDialogQt
{
    Q_OBJECT

public:
    // What the results show after a clean check.
    static constexpr const char* kPassedText = "Passed";

    explicit OvDefinitionEditQt(OvDatabase* database, QWidget* parent = nullptr);
    // The same database and parent and a copy of the results; the derived editor builds its own
    // form.
    OvDefinitionEditQt(const OvDefinitionEditQt& other);
    ~OvDefinitionEditQt() override;

    OvDefinitionEditQt& operator=(const OvDefinitionEditQt& other);
    // The base's equality and equal results.
    bool operator==(const OvDefinitionEditQt& other) const;

    // With all the dialog base first; the results become empty.
    void reset(bool all);

    // Puts the definition's name and text into the fields (plain text only), which store them
    // back, and shows the results.
    int load();
    // Checks the text. A failure of severity 3 or more is passed up and the results stay; a
    // lesser one (a text error) fills the results with its message, leaves the error stack,
    // moves the cursor to the start of the failing line, focuses the text and is answered.
    int build();
    int show_results();
    const std::string& get_test_results() const;

protected:
    // How one kind of definition is edited.
    struct Kind {
        const char* notFound;      // "%d": the id
        const char* cloneNotFound; // "%d": the clone source's id
        const char* commitLabel;
        OvDBObject* (*find)(OvDatabase& database, int id);
        // A new definition, or a copy of source named after it with "Copy" appended; not yet in
        // the database.
        OvDBObject* (*make)(OvDatabase& database, const OvDBObject* source);
        // Adds it with its own commit.
        int (*add)(OvDatabase& database, OvDBObject* definition);
        // Ends the edit without keeping the changes.
        int (*cancel)(OvDatabase& database, int id, bool isNew);
        // Deletes a new definition again.
        int (*drop)(OvDatabase& database, int id);
        std::unique_ptr<OvDefinitionEditQt> (*dialog)(OvDatabase* database, OvDBObject* definition,
                                                      QWidget* parent);
    };

    // The edit behind each editor's static edit: id to edit, or -1 with a clone source's id or
    // -1 for a new definition. *out receives the definition edited, cloned or created, and is
    // null when none was found or a new one was dropped again.
    static int run_edit(const Kind& kind, OvDatabase* database, int id, int cloneId,
                        OvDBObject** out, QWidget* parent);

    // The derived form's fields, once set up.
    void set_fields(QLineEdit* nameField, QTextEdit* textField, QTextBrowser* resultsField);
    OvDatabase* database() const;

    virtual std::string get_definition_name() const = 0;
    virtual std::string get_definition_text() const = 0;
    virtual void set_definition_name(const std::string& name) = 0;
    virtual void set_definition_text(const std::string& text) = 0;
    // The kind's check of the definition's text; *line receives the failing line, from 1.
    virtual int check_text(int* line) = 0;

    // The bodies of the derived editor's slots.
    void name_changed(const QString& text);
    void text_changed();
    void ok_pressed(const char* refusal);
    void build_pressed();
    void help_pressed(const char* page);

    // The base's close handling, then rejected.
    void closeEvent(QCloseEvent* event) override;

    // The dump of a derived editor: its class name, the results and the dialog base.
    std::ostream& dump_as(const char* className, std::ostream& out, int indent) const;

private:
    // A slot reports only the serious failures of build and show_results; a text error is the
    // results' business.
    static int serious_only(int rc);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin
