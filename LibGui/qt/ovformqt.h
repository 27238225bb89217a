#pragma once

#include <QString>
#include <QWidget>

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class OvFormItemQt;

// A generated form: its items laid out in a grid, one row each, every change of any item passed
// on as one value_changed of the form. The form owns its items.
class OvFormQt : public QWidget
{
    Q_OBJECT

public:
    explicit OvFormQt(QWidget* parent = nullptr);
    // Same parent; the copied items have no widgets and report no changes.
    OvFormQt(const OvFormQt& other);
    // The items, and with them their widgets, go before the widget part.
    ~OvFormQt() override;

    OvFormQt& operator=(const OvFormQt& other);
    bool operator==(const OvFormQt& other) const;
    bool operator!=(const OvFormQt& other) const { return !(*this == other); }

    // Reaches only the items added afterwards.
    void set_field_width(int width);
    int get_field_width() const;
    // Takes ownership; the item becomes the last row, built at the next build_layout.
    void add_item(OvFormItemQt* item);
    // The first item with that label, or null.
    OvFormItemQt* find_item(const std::string& label) const;
    // Builds the rows not built yet and refreshes the others from their items' values.
    int build_layout();
    void set_focus();
    void clear_items();

    virtual std::ostream& dump(std::ostream& out, int indent) const;

signals:
    void value_changed(const QString& field, const QString& value);

public slots:
    void on_field_modified(const QString& field, const QString& value);

private:
    void reset();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvFormQt& form);

} // namespace Orvalin
