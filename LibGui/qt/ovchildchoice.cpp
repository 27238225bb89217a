/*
 * Finds which children a parent object can take and lets the user pick one. ov_child_choices turns
 * the parent's specification into a flat list, and ov_choose_child reduces that list to one member
 * tag and specification. ov_no_children_text words the warning for the case that nothing fits.
 */
#include "ovchildchoice.h"

#include "ovdatabase.h"
#include "ovobjectspec.h"
#include "ovobjectspecchild.h"
#include "textutils.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

namespace Orvalin {

void ov_child_choices(const OvDatabase& db, const OvDBObject* parent,
                      OvPtrArray<OvChildChoice>& choices)
{
    // Cleared before the early return, so a parent without specification leaves an empty list and
    // not the previous one.
    choices.clear();
    const OvObjectSpec* spec = parent ? db.get_object_spec(parent->get_spec_id()) : nullptr;
    if (!spec)
        return;
    for (int i = 0; i < spec->get_child_count(); ++i) {
        const OvObjectSpecChild* child = spec->get_child(i);
        // Members that are not arrays are not offered.
        if (!child->is_array())
            continue;
        OvPtrArray<std::string> names;
        db.get_derived_spec_names(child->get_spec_name(), names, false, false);
        // One definition can yield several choices with the same tag. They stand next to each
        // other, which ov_choose_child relies on when it compares neighbours.
        for (int n = 0; n < names.length(); ++n)
            choices.add(new OvChildChoice{*names[n], child->get_member_tag()});
    }
}

bool ov_choose_child(const OvPtrArray<OvChildChoice>& choices, const std::string& noChoiceText,
                     std::string* memberTag, std::string* specName)
{
    if (choices.length() == 0) {
        QMessageBox::warning(nullptr, QStringLiteral("Create Child"), ov_to_qstring(noChoiceText));
        return false;
    }
    // Stays 0 when there is a single choice, which is then taken without a dialog.
    int chosen = 0;
    if (choices.length() > 1) {
        QStringList texts;
        for (int i = 0; i < choices.length(); ++i) {
            const std::string& tag = choices[i]->m_memberTag;
            // With the tags part, part, note the first two entries get their specification added
            // and the third reads just "note".
            const bool shared = (i > 0 && choices[i - 1]->m_memberTag == tag) ||
                                (i + 1 < choices.length() && choices[i + 1]->m_memberTag == tag);
            texts << ov_to_qstring(shared ? tag + " (" + choices[i]->m_specName + ")" : tag);
        }
        bool ok = false;
        const QString text = QInputDialog::getItem(
            nullptr, QStringLiteral("Child Object"),
            QStringLiteral("Please select the child object you would like to create"), texts, 0,
            false, &ok);
        // The dialog answers with the text, so the position is looked up; cancelling gives -1 and
        // leaves both output strings untouched.
        chosen = ok && !text.isEmpty() ? texts.indexOf(text) : -1;
        if (chosen < 0)
            return false;
    }
    *memberTag = choices[chosen]->m_memberTag;
    *specName = choices[chosen]->m_specName;
    return true;
}

std::string ov_no_children_text(const OvObjectSpec* parentSpec, const std::string& ending)
{
    // A missing specification gives an empty name, so the text can be built without a special
    // case.
    const std::string name = parentSpec ? parentSpec->get_name() : std::string();
    return "This object type (" + name + " object spec) does not allow children" + ending;
}

} // namespace Orvalin
