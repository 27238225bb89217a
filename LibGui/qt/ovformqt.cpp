/*
 * Stacks form items as the rows of one grid and passes their changes on as its own signal. Items
 * are added first, build_layout then makes or refreshes their widgets, and set_focus works only
 * after that. The form owns its items, and each item owns its row's widgets, so removing an item
 * also clears its row.
 */
#include "ovformqt.h"
#include "overrdetails.h"
#include "ovformitemqt.h"
#include "ovindent.h"
#include "ovptrarray.h"

#include <QGridLayout>

#include <ostream>

namespace Orvalin {

struct OvFormQt::Impl {
    OvPtrArray<OvFormItemQt> m_items{true};
    int m_fieldWidth = OvFormItemQt::kDefaultFieldWidth;
    // Null until the first build_layout; the form owns it as its Qt parent.
    QGridLayout* m_layout = nullptr;
};

OvFormQt::OvFormQt(QWidget* parent) : QWidget(parent), m_impl(std::make_unique<Impl>())
{
    reset();
}

OvFormQt::OvFormQt(const OvFormQt& other)
    : QWidget(other.parentWidget()), m_impl(std::make_unique<Impl>())
{
    reset();
    *this = other;
}

OvFormQt::~OvFormQt()
{
    // Each item deletes its own widgets, which the widget part would delete as children too.
    m_impl->m_items.clear();
}

// Forgets the layout without deleting it, so it is meant for the constructors, where none exists
// yet.
void OvFormQt::reset()
{
    m_impl->m_items.clear();
    m_impl->m_fieldWidth = OvFormItemQt::kDefaultFieldWidth;
    m_impl->m_layout = nullptr;
}

OvFormQt& OvFormQt::operator=(const OvFormQt& other)
{
    if (this == &other)
        return *this;
    m_impl->m_items = other.m_impl->m_items;
    m_impl->m_fieldWidth = other.m_impl->m_fieldWidth;
    return *this;
}

bool OvFormQt::operator==(const OvFormQt& other) const
{
    return m_impl->m_fieldWidth == other.m_impl->m_fieldWidth &&
           ov_same_items(m_impl->m_items, other.m_impl->m_items);
}

void OvFormQt::set_field_width(int width)
{
    m_impl->m_fieldWidth = width;
}
int OvFormQt::get_field_width() const
{
    return m_impl->m_fieldWidth;
}

// Takes ownership: the item must not be null and the caller must not delete it.
void OvFormQt::add_item(OvFormItemQt* item)
{
    m_impl->m_items.add(item);
    // The width is handed over once. With width 100, adding one item, setting 200 and adding
    // another leaves them at 100 and 200.
    item->set_field_width(m_impl->m_fieldWidth);
    connect(item, &OvFormItemQt::value_changed, this, &OvFormQt::on_field_modified);
}

// Compares the stored label, underscores included, and the first of several equal ones wins. The
// form still owns the result, which is gone after clear_items.
OvFormItemQt* OvFormQt::find_item(const std::string& label) const
{
    const OvPtrArray<OvFormItemQt>& items = m_impl->m_items;
    for (int i = 0; i < items.length(); ++i)
        if (items[i]->get_label() == label)
            return items[i];
    return nullptr;
}

int OvFormQt::build_layout()
{
    Impl& d = *m_impl;
    // Passing the form as parent installs the grid on it. A widget takes one layout, so later
    // builds reuse this one.
    if (!d.m_layout)
        d.m_layout = new QGridLayout(this);
    try {
        // The row is the item's index. A failure stops here, leaving earlier rows built and later
        // ones untouched.
        for (int row = 0; row < d.m_items.length(); ++row) {
            int rc = d.m_items[row]->build_widgets(this, d.m_layout, row);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
    } catch (const OvErrDetails& caught) {
        ov_err_rethrow(caught, OV_HERE);
    }
    update();
    return OvErrC_ok;
}

// Items without a focusable field, such as read-only ones, are passed over; if none accepts, the
// focus stays where it is.
void OvFormQt::set_focus()
{
    const OvPtrArray<OvFormItemQt>& items = m_impl->m_items;
    for (int i = 0; i < items.length(); ++i)
        if (items[i]->set_focus())
            return;
}

// The grid stays for the next build. Do not call this from a value_changed handler, since it would
// delete the item that is still sending the signal.
void OvFormQt::clear_items()
{
    m_impl->m_items.clear();
}

void OvFormQt::on_field_modified(const QString& field, const QString& value)
{
    emit value_changed(field, value);
}

std::ostream& OvFormQt::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    out << pad << "OvFormQt\n" << pad << " Items\n";
    const OvPtrArray<OvFormItemQt>& items = m_impl->m_items;
    for (int i = 0; i < items.length(); ++i)
        items[i]->dump(out, indent + 1);
    return out << pad << " fieldWidth:    " << m_impl->m_fieldWidth << '\n';
}

std::ostream& operator<<(std::ostream& out, const OvFormQt& form)
{
    return form.dump(out, 0);
}

} // namespace Orvalin
