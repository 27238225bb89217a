/*
 * Writes an empty text block for each finance record class, reads it back by class name and checks
 * that the object made carries that class's name and id.
 */
#include "account.h"
#include "budget.h"
#include "financeclasses.h"
#include "ovtestdbrecord.h"
#include "ovtesterror.h"
#include "transaction.h"

#include <gtest/gtest.h>

namespace Orvalin {
namespace {

using FinanceClasses = OvErrorFixture;

TEST_F(FinanceClasses, BlocksOfEveryRecordClassReadByName)
{
    ov_register_finance_classes();
    ov_register_finance_classes(); // a second call keeps the same ids
    for (const char* name : {Account::kName, Budget::kName, Transaction::kName}) {
        SCOPED_TRACE(name);
        const int id = OvObject::class_id_of(name);
        EXPECT_GE(id, 0);
        const std::string block = std::string("{") + name + "\n}\n";
        const std::unique_ptr<OvDBObject> object = ov_test_read_back<OvDBObject>(block);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->class_name(), name);
        EXPECT_EQ(object->get_class_id(), id);
    }
    // Matching names and ids do not show the C++ type, so the cast proves that an Account block
    // makes an Account.
    EXPECT_TRUE(dynamic_cast<Account*>(ov_test_read_back<OvDBObject>("{Account\n}\n").get()));
}

} // namespace
} // namespace Orvalin
