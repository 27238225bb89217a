/*
 * Adds a child to a database object, with the user picking its kind. create_child drives the
 * sequence: it collects the choices, finds the parent's specification, asks through choose_child,
 * and passes the chosen member tag and specification id to the database's hook. The only state is
 * a database pointer, which copies of a creator share.
 */
#include "ovdbobjcreateqt.h"

#include "ovdatabase.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "ovobjectspec.h"

#include <QMessageBox>

#include <ostream>

namespace Orvalin {

struct OvDBObjCreateQt::Impl {
    OvDatabase* m_database = nullptr;
};

OvDBObjCreateQt::OvDBObjCreateQt(OvDatabase* db) : m_impl(std::make_unique<Impl>())
{
    m_impl->m_database = db;
}

OvDBObjCreateQt::OvDBObjCreateQt(const OvDBObjCreateQt& other)
    : m_impl(std::make_unique<Impl>(*other.m_impl))
{
}

OvDBObjCreateQt& OvDBObjCreateQt::operator=(const OvDBObjCreateQt& other)
{
    *m_impl = *other.m_impl;
    return *this;
}

OvDBObjCreateQt::~OvDBObjCreateQt() = default;

bool OvDBObjCreateQt::operator==(const OvDBObjCreateQt& other) const
{
    const OvDatabase* mine = m_impl->m_database;
    const OvDatabase* theirs = other.m_impl->m_database;
    // The same pointer, or null on both sides, is equal; null against a database is not. Only two
    // distinct databases are compared by value.
    if (mine == theirs)
        return true;
    return mine && theirs && *mine == *theirs;
}

std::ostream& OvDBObjCreateQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDBObjCreateQt", out, indent);
    return out;
}

void OvDBObjCreateQt::get_child_choices(OvDBObject* parent, OvPtrArray<OvChildChoice>* choices)
{
    choices->clear();
    if (m_impl->m_database)
        ov_child_choices(*m_impl->m_database, parent, *choices);
}

bool OvDBObjCreateQt::choose_child(OvObjectSpec* parentSpec, OvPtrArray<OvChildChoice>* choices,
                                   std::string* memberTag, std::string* specName)
{
    return ov_choose_child(*choices, ov_no_children_text(parentSpec, "."), memberTag, specName);
}

int OvDBObjCreateQt::create_child(OvDBObject* parent, OvDBObject** child)
{
    OvDatabase* db = m_impl->m_database;
    OvDBObject* created = nullptr;
    if (child)
        *child = nullptr;
    if (!db)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "The object creator has no database.");
    OvPtrArray<OvChildChoice> choices;
    get_child_choices(parent, &choices);
    OvObjectSpec* parentSpec = parent ? db->get_object_spec(parent->get_spec_id()) : nullptr;
    // A null parent ends here too. The user has been told, so the caller gets OvErrC_ok with
    // nothing created.
    if (!parentSpec) {
        QMessageBox::warning(
            nullptr, QStringLiteral("Create Child"),
            QStringLiteral("This object has no spec, and cannot create children."));
        return OvErrC_ok;
    }
    std::string memberTag;
    std::string specName;
    if (!choose_child(parentSpec, &choices, &memberTag, &specName))
        return OvErrC_okCancel;
    // An empty tag or name skips the lookup. As with an unknown name, the result is then OvErrC_ok
    // and a null *child, so success alone does not prove that a child exists.
    const OvObjectSpec* spec =
        memberTag.empty() || specName.empty() ? nullptr : db->find_object_spec(specName);
    if (!spec)
        return OvErrC_ok;
    try {
        if (ov_err_is_error(db->spare_hook(parent, memberTag, spec->get_id(), &created)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    // The hook fills a local first, so an error it reports leaves *child null.
    if (child)
        *child = created;
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, const OvDBObjCreateQt& creator)
{
    return creator.dump(out, 0);
}

} // namespace Orvalin
