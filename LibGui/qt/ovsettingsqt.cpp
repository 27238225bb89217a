/*
 * Collects setting entries and extra pages, shows them as tabs and saves them when the user
 * confirms. Each entry carries its value through the dialog: add_setting reads it from the store,
 * build_form puts it into a field, form_modified updates it on each change, and OK writes it back.
 * Pages keep their own values and take part through load and apply. The entries and pages have to
 * be added before run, because build_form makes the fields from what is there at that moment.
 */
#include "ovsettingsqt.h"

#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovformitemqt.h"
#include "ovformqt.h"
#include "ovhelp.h"
#include "ovparam.h"
#include "ovsettingsformqt.h"
#include "textutils.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Orvalin {

namespace {

constexpr int kWidth = 432;
constexpr int kHeight = 327;

// Shows a failure of OK at once; true when a handler took it, so that OK may go on.
bool shown_and_handled(const std::string& location)
{
    // The location is recorded before the handlers run, so it is part of the error they receive.
    ov_err_pass(location, nullptr);
    return !ov_err_is_error(OvError::instance()->run_handlers(false));
}

// One step of OK: its failure, returned or thrown, is shown through the delayed pass.
template <class Step> bool confirm(Step step, const std::string& location)
{
    // Both ways of failing end in the same call below: a returned error falls out of the try
    // block, a thrown one is swallowed by the catch.
    try {
        if (!ov_err_is_error(step()))
            return true;
    } catch (OvErrDetails&) {
        // The latest error is the thrown one, shown like a returned failure.
    }
    return shown_and_handled(location);
}

} // namespace

OvSettingsQt::OvSettingsQt(QWidget* parent) : OvDialogQt(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("OvSettingsQt"));
    resize(kWidth, kHeight);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto* gridLayout = new QGridLayout(tab);
    gridLayout->setObjectName(QStringLiteral("gridLayout_2"));
    m_formWidget = new OvFormQt(tab);
    m_formWidget->setObjectName(QStringLiteral("form"));
    gridLayout->addWidget(m_formWidget, 0, 0);
    m_tabWidget->addTab(tab, QStringLiteral("Settings"));
    verticalLayout->addWidget(m_tabWidget);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(m_buttonBox);
    setWindowTitle(QStringLiteral("Preferences"));
    m_tabWidget->setCurrentIndex(0);
    // Finds the on_buttonBox slots by object name among the dialog's children, so the button box
    // must be named and parented before this call.
    QMetaObject::connectSlotsByName(this);
    // Comes after the widgets are made, because reset connects to m_formWidget.
    reset(false);
}

OvSettingsQt::OvSettingsQt(const OvSettingsQt& other) : OvSettingsQt(other.parentWidget()) {}

OvSettingsQt::~OvSettingsQt() = default;

OvSettingsQt& OvSettingsQt::operator=(const OvSettingsQt& other)
{
    OvDialogQt::operator=(other);
    return *this;
}

bool OvSettingsQt::operator==(const OvSettingsQt& /*other*/) const
{
    return true;
}

// Also run by the constructor. Entries and pages already added stay.
void OvSettingsQt::reset(bool all)
{
    if (all)
        OvDialogQt::reset(all);
    m_helpPage.clear();
    // The unique connection lets reset run repeatedly: a second connection is refused, so one
    // change in the form still calls form_modified once.
    connect(m_formWidget, &OvFormQt::value_changed, this, &OvSettingsQt::form_modified,
            Qt::UniqueConnection);
}

std::ostream& OvSettingsQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvSettingsQt", out, indent);
    for (int i = 0; i < m_form.length(); ++i)
        m_form[i]->dump(dump.section("m_form", i), indent + 1);
    return OvDialogQt::dump(dump.section("Base Class"), indent + 1);
}

void OvSettingsQt::add_setting(const std::string& tag, const std::string& label, int type,
                               int browseType)
{
    // The store is read now, not when the dialog opens; a change made to the store in between is
    // not shown, and OK writes over it.
    const std::string value = OvParam::instance()->get_system_value(tag);
    m_settings.add(new OvSettingEntry{tag, label, value, type, browseType});
}

int OvSettingsQt::add_page(OvSettingsFormQt* page, const std::string& title)
{
    // The array only lists the pages, for load and apply; addTab makes the page a child of the tab
    // widget, which deletes it.
    m_form.add(page);
    m_tabWidget->addTab(page, ov_to_qstring(title));
    return OvErrC_ok;
}

int OvSettingsQt::set_help_page(const std::string& page)
{
    m_helpPage = page;
    // A later call replaces the page but adds no second button.
    if (!m_buttonBox->button(QDialogButtonBox::Help))
        m_buttonBox->addButton(QDialogButtonBox::Help);
    return OvErrC_ok;
}

// Each call adds a form item for every entry again, so a second call on the same dialog would
// repeat the fields.
int OvSettingsQt::build_form()
{
    try {
        for (int i = 0; i < m_settings.length(); ++i) {
            const OvSettingEntry& entry = *m_settings[i];
            // The label doubles as the item's name, which is what form_modified later matches.
            auto* item = new OvFormItemQt(entry.label, entry.value, true, true);
            if (entry.type == OvSettingEntry::kCheckBox)
                item->set_checkbox(true);
            item->set_browse_type(entry.browseType);
            m_formWidget->add_item(item);
        }
        // The layout is built once all the items are in the form.
        if (ov_err_is_error(m_formWidget->build_layout()))
            return ov_err_pass(OV_HERE, nullptr);
        // Without entries the first tab is an empty form in front of the pages that hold the
        // settings: the dialog opens on the first page instead.
        const bool noEntries = m_settings.length() == 0 && m_form.length() > 0;
        m_tabWidget->setTabVisible(0, !noEntries);
        // Tab 0 is the entry form and the pages follow it, so the first page has index 1.
        m_tabWidget->setCurrentIndex(noEntries ? 1 : 0);
        for (int i = 0; i < m_form.length(); ++i) {
            // The message counts from one: a failure of m_form[0] reads "while loading the page
            // 1".
            if (ov_err_is_error(m_form[i]->load()))
                return ov_err_pass(OV_HERE, "while loading the page %d", i + 1);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvSettingsQt::run()
{
    try {
        // A failure returns before exec, so a half-filled dialog is never shown.
        if (ov_err_is_error(build_form()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    // OK has done its work in its slot by the time the dialog ends; Cancel did nothing.
    exec();
    return OvErrC_ok;
}

// The tag that the form sends is the item's label, not the key in the settings store. The loop
// doesn't stop at the first match, so entries sharing a label all take the new value; labels have
// to differ for fields to be independent.
void OvSettingsQt::form_modified(const QString& tag, const QString& value)
{
    const std::string label = ov_from_qstring(tag);
    const std::string text = ov_from_qstring(value);
    for (int i = 0; i < m_settings.length(); ++i) {
        if (m_settings[i]->label == label)
            m_settings[i]->value = text;
    }
}

// Every entry is written, changed or not. After a failure that no handler took, the dialog stays
// open, and the next OK starts again from the first entry.
void OvSettingsQt::on_buttonBox_accepted()
{
    for (int i = 0; i < m_settings.length(); ++i) {
        const OvSettingEntry& entry = *m_settings[i];
        // Capturing the entry by reference is enough, as confirm calls the step before it returns.
        const auto write = [&entry] {
            return OvParam::instance()->set_system_value(entry.tag, entry.value);
        };
        if (!confirm(write, OV_HERE))
            return;
    }
    for (int i = 0; i < m_form.length(); ++i) {
        OvSettingsFormQt* page = m_form[i];
        if (!confirm([page] { return page->apply(); }, OV_HERE))
            return;
    }
    // Reached only when each step has succeeded or had its failure handled.
    done(QDialog::Accepted);
}

void OvSettingsQt::on_buttonBox_rejected()
{
    done(QDialog::Rejected);
}

void OvSettingsQt::on_buttonBox_helpRequested()
{
    // With no page set there is nothing to show, so the request is dropped.
    if (!m_helpPage.empty())
        OvHelp::instance()->show_help(m_helpPage);
}

std::ostream& operator<<(std::ostream& out, const OvSettingsQt& settings)
{
    return settings.dump(out, 0);
}

} // namespace Orvalin
