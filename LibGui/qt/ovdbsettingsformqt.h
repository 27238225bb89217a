#pragma once

#include "ovsettingsformqt.h"

#include <iosfwd>
#include <memory>

namespace Ui {
class OvDBSettingsFormQt;
}

namespace Orvalin {

class OvDatabase;

// The settings page of one open database file: its file name (shown only), the number of
// backups a complete save keeps and the file's comment. Apply puts both values into the database
// object, where the next commit or complete save takes them to the file; it commits nothing. The
// backup count takes whole numbers 0 to 99 only, since anything else would store 0 and keep no
// backups without a word.
class OvDBSettingsFormQt : public OvSettingsFormQt
{
    Q_OBJECT

public:
    explicit OvDBSettingsFormQt(QWidget* parent = nullptr);
    // The same parent and database, with the form built afresh.
    OvDBSettingsFormQt(const OvDBSettingsFormQt& other);
    ~OvDBSettingsFormQt() override;

    OvDBSettingsFormQt& operator=(const OvDBSettingsFormQt& other);
    bool operator==(const OvDBSettingsFormQt& other) const;

    // Forgets the database.
    void reset(bool all);

    // Not owned; set before the dialog builds its tabs.
    int set_database(OvDatabase* db);

    std::ostream& dump(std::ostream& out, int indent) const override;
    int load() override;
    // An empty backup count is refused with a message to the user, which keeps the dialog open.
    int apply() override;

private:
    OvDatabase* m_database = nullptr;
    std::unique_ptr<Ui::OvDBSettingsFormQt> m_ui;
};

std::ostream& operator<<(std::ostream& out, const OvDBSettingsFormQt& form);

} // namespace Orvalin
