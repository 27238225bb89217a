#include "ovdbsettingsformqt.h"

#include "ovdatabase.h"
#include "ovdump.h"
#include "overrcodes.h"
#include "overrfunctions.h"
#include "textutils.h"
#include "ui_ovdbsettingsformqt.h"

#include <QRegularExpression>

namespace Orvalin {

OvDBSettingsFormQt::OvDBSettingsFormQt(QWidget* parent)
    : OvSettingsFormQt(parent), m_ui(std::make_unique<Ui::OvDBSettingsFormQt>())
{
    m_ui->setupUi(this);
    reset(false);
}

OvDBSettingsFormQt::OvDBSettingsFormQt(const OvDBSettingsFormQt& other)
    : OvDBSettingsFormQt(other.parentWidget())
{
    m_database = other.m_database;
}

OvDBSettingsFormQt::~OvDBSettingsFormQt() = default;

OvDBSettingsFormQt& OvDBSettingsFormQt::operator=(const OvDBSettingsFormQt& other)
{
    OvSettingsFormQt::operator=(other);
    m_database = other.m_database;
    return *this;
}

bool OvDBSettingsFormQt::operator==(const OvDBSettingsFormQt& other) const
{
    return m_database == other.m_database;
}

void OvDBSettingsFormQt::reset(bool all)
{
    if (all)
        OvSettingsFormQt::reset(all);
    m_database = nullptr;
}

int OvDBSettingsFormQt::set_database(OvDatabase* db)
{
    m_database = db;
    return OvErrC_ok;
}

std::ostream& OvDBSettingsFormQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDBSettingsFormQt", out, indent);
    return dump.flush();
}

int OvDBSettingsFormQt::load()
{
    m_ui->filenameField->setText(ov_to_qstring(m_database->get_complete_file()));
    m_ui->backupsField->setText(ov_to_qstring(ov_int_to_text(m_database->get_backup_count())));
    m_ui->commentField->setText(ov_to_qstring(m_database->get_comment()));
    return OvErrC_ok;
}

int OvDBSettingsFormQt::apply()
{
    // The field takes whatever is typed, so that Apply sees it whole: a validator would drop the
    // characters it does not take and store another number in silence ("2.5" as 25). ASCII
    // digits only, so that neither a sign nor a locale's separators can slip past the range.
    static const QRegularExpression kWholeNumber(QStringLiteral("\\A[0-9]{1,2}\\z"));
    if (!kWholeNumber.match(m_ui->backupsField->text()).hasMatch())
        return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                              "Backups to Retain takes a whole number from 0 to 99.");
    m_database->set_backup_count(m_ui->backupsField->text().toInt());
    m_database->set_comment(ov_from_qstring(m_ui->commentField->text()));
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, const OvDBSettingsFormQt& form)
{
    return form.dump(out, 0);
}

} // namespace Orvalin
