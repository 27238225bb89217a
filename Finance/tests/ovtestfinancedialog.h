#pragma once

#include "financeclasses.h"
#include "ovdatesettings.h"
#include "ovdbconstants.h"
#include "ovdbindex.h"
#include "ovtestdialogdriver.h"
#include "ovtestfinancebuilder.h"
#include "ovteststore.h"
#include "textutils.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Orvalin {

// Runs a test's step on the next modal dialog once it shows, inside the dialog's own event loop,
// as a user acts on it: typing, choosing, pressing. Message boxes the step causes are answered by
// an OvTestDialogDriver the step makes. A dialog the step leaves open fails the test and is
// rejected, so a test never hangs.
class OvTestDialogStep : public QObject
{
public:
    using Step = std::function<void(QDialog&)>;

    explicit OvTestDialogStep(Step step) : m_step(std::move(step))
    {
        qApp->installEventFilter(this);
    }
    ~OvTestDialogStep() override
    {
        qApp->removeEventFilter(this);
        EXPECT_TRUE(m_ran) << "no dialog showed";
    }
    OvTestDialogStep(const OvTestDialogStep&) = delete;
    OvTestDialogStep& operator=(const OvTestDialogStep&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!m_ran && event->type() == QEvent::Show && dialog && dialog->isModal()) {
            m_ran = true;
            QPointer<QDialog> shown(dialog);
            QTimer::singleShot(0, this, [this, shown] {
                if (shown)
                    m_step(*shown);
                if (shown && shown->isVisible()) {
                    ADD_FAILURE() << "dialog left open: " << shown->windowTitle().toStdString();
                    shown->done(QDialog::Rejected);
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Step m_step;
    bool m_ran = false;
};

// The window's own child of that name, not one of a window inside it: the main window's hidden
// statement window is its child and has actions and lists of the same names.
template <class Child> Child* ov_test_own_child(QWidget& window, const char* name)
{
    for (Child* child : window.findChildren<Child*>(QLatin1String(name))) {
        // The owner is the first window above the child; menus are popup windows of their own
        // and belong to the window of their menu bar.
        QObject* owner = child->parent();
        while (owner != nullptr &&
               (!owner->isWidgetType() || !static_cast<QWidget*>(owner)->isWindow() ||
                qobject_cast<QMenu*>(owner) != nullptr))
            owner = owner->parent();
        if (owner == &window)
            return child;
    }
    return nullptr;
}

// The widgets of a dialog's form, found by their object names as the form names them.
template <class Widget> Widget* ov_test_widget(QDialog& dialog, const char* name)
{
    auto* widget = dialog.findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(nullptr, widget) << name;
    return widget;
}

inline QLineEdit* ov_test_field(QDialog& dialog, const char* name)
{
    return ov_test_widget<QLineEdit>(dialog, name);
}

inline QComboBox* ov_test_combo(QDialog& dialog, const char* name)
{
    return ov_test_widget<QComboBox>(dialog, name);
}

inline void ov_test_type(QDialog& dialog, const char* name, const std::string& text)
{
    if (QLineEdit* field = ov_test_field(dialog, name))
        field->setText(ov_to_qstring(text));
}

inline void ov_test_press(QDialog& dialog, const char* name)
{
    if (auto* button = ov_test_widget<QAbstractButton>(dialog, name))
        button->click();
}

// The texts and record ids of a combo's entries, in order.
inline std::vector<std::pair<std::string, int>> ov_test_entries(QComboBox* combo)
{
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; combo && i < combo->count(); ++i)
        entries.emplace_back(ov_from_qstring(combo->itemText(i)), combo->itemData(i).toInt());
    return entries;
}

// Selects the entry carrying the id.
inline void ov_test_choose(QComboBox* combo, int id)
{
    const int index = combo ? combo->findData(id) : -1;
    ASSERT_LE(0, index) << "no entry for " << id;
    combo->setCurrentIndex(index);
}

// The finance dialogs' fixture: the GUI fixture with its settings store (the dialogs keep their
// geometry there) and its record of the delayed error pass, the builder's database, every
// severity returning, dates shown in UTC with a fixed now, and the finance classes registered
// (undo reads their blocks back by class name).
class FinanceDialogFixture : public FinanceBuilder<OvSettingsFixture>
{
protected:
    static constexpr int kUnusedLocalZone = -25200; // GMT-03:30, a zone no test date uses

    void SetUp() override
    {
        FinanceBuilder::SetUp();
        return_on_all();
        ov_register_finance_classes();
        OvDateSettings::replace_instance(new OvDateSettings);
        settings()->set_local_time_zone(kUnusedLocalZone);
        settings()->set_time_zone(0);
        m_file = path("a.ovf");
    }

    void TearDown() override
    {
        OvDateSettings::replace_instance(new OvDateSettings);
        FinanceBuilder::TearDown();
    }

    static OvDateSettings* settings() { return OvDateSettings::instance(); }

    // A database of a file in the test's directory, whose commits reach its journal and
    // transaction index.
    void create_named(FinanceDB& db)
    {
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
    }

    // The undo steps of the named database, oldest first.
    std::vector<std::string> steps() const
    {
        OvDBIndex index;
        index.set_file_name(m_file + OvDB_IndexSuffix);
        index.read();
        std::vector<std::string> operations;
        for (int i = 0; i < index.get_transaction_count(); ++i)
            operations.push_back(index.get_transaction(i)->get_operation());
        return operations;
    }

    std::string journal() const { return ov_test_read_file(m_file + OvDB_PartialSuffix); }

    std::string m_file;
};

} // namespace Orvalin
