#pragma once

#include "ovchildchoice.h"
#include "ovptrarray.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class OvDatabase;
class OvDBObject;
class OvObjectSpec;

// Creates a child object under a parent, of a kind the parent's specification allows, without
// the calling window knowing the classes: the user chooses the kind and the database's
// child-creation hook makes the object. Its message boxes have no parent window.
class OvDBObjCreateQt
{
public:
    explicit OvDBObjCreateQt(OvDatabase* db);
    // Shares the other's database.
    OvDBObjCreateQt(const OvDBObjCreateQt& other);
    OvDBObjCreateQt& operator=(const OvDBObjCreateQt& other);
    virtual ~OvDBObjCreateQt();

    // The two databases compare equal.
    bool operator==(const OvDBObjCreateQt& other) const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

    void get_child_choices(OvDBObject* parent, OvPtrArray<OvChildChoice>* choices);
    bool choose_child(OvObjectSpec* parentSpec, OvPtrArray<OvChildChoice>* choices,
                      std::string* memberTag, std::string* specName);
    // Hands the chosen kind to the database's child-creation hook, which may name the new child
    // in *child (cleared first; child may be null). OvErrC_okCancel when no kind was chosen,
    // also when the parent's specification allows none.
    int create_child(OvDBObject* parent, OvDBObject** child);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvDBObjCreateQt& creator);

} // namespace Orvalin
