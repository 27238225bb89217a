#include "ovscriptbudget.h"
#include "ovtestscriptbudget.h"

#include <QScriptEngine>

#include <gtest/gtest.h>

namespace Orvalin {

// With the budget's agent attached, the line of an uncaught exception is the one a bare engine
// names: the line of what threw it last.
TEST(ScriptThrowLines, UncaughtExceptionLineIsTheOneABareEngineNames)
{
    const char* const kPrograms[] = {
        // what a finally block throws again: the line of the last code of the block before it
        "function g(){ return 0 }\ntry { throw 2 } finally { g() }",
        "try {\n throw 2\n var a = 3\n} finally {}",
        "try {\n throw new Error('e')\n var a = 1\n} finally {}",
        "try {\n try {\n throw 2\n } finally {\n 1\n }\n} finally {\n 2\n}",
        "try {\n throw 2\n} catch (e) {\n var q = 1\n} finally {\n g()\n}",
        "try {\n throw 2\n} catch (e) {\n throw 3\n} finally {\n}",
        "try { throw 2 } catch (e) { throw 3 } finally { }",
        "try {\n throw 2\n} finally {\n try { throw 3 } catch (e) { }\n}",
        "function g() {\n try {\n throw 2\n } finally {\n }\n}\n\ng()",
        "function g() {\n try {\n throw 2\n } finally {\n return 1\n }\n}\ng()\n\nthrow 2",
        // a text given to eval or Function that does not compile: the line of the call
        "1\n2\n3\n4\neval('\\n(')",
        "1\n2\n3\nFunction('a', '\\n\\n(')",
        "1\n2\n3\nnew Function('\\n(')",
        "function f() {\n\n return Function('\\n\\n(')\n}\n\nf()",
        "\n\neval('eval(\"\\\\n\\\\n(\")')",
        "function f() {\n eval('1\\n2\\n3 4')\n}\n\n\nf()",
        // in a statement that spans lines, the line of the call, not the statement's first
        "var x = 1 +\n  eval('(')",
        "var x = [1,\n  2,\n  eval('(')]",
        "var t = 1 +\n (eval)('(')",
        "var a = [1,\n  (0, eval)('(')]",
        "var z = 1 +\n  Function('a', 'b', '\\n\\n(')",
        // made with new: the line its last argument ends on
        "var z = 1 +\n  new Function('{')",
        "var z = 1 +\n new Function(\n'{');",
        "var z = [1,\n new\n Function('{')];",
        "var z = 1 +\n new Function('{'\n,\n 'a');",
        "var z = 1 +\n new Function('',\n '{' +\n '');",
        "var z = 1 +\n new Function(f(\n'{'), g()) + h()\nfunction f(a) { return a }\n"
        "function g() { return ''; }\nfunction h() { return 1; }",
        "var z = (1,\n new Function(String(\n'{'))\n)",
        "1\nFunction('eval(\"(\")')()",
        // after an eval returns, the line of its call
        "1\n2\nthrow eval('5')",
        "throw 1 +\n  eval('5') +\n  eval('6')",
        // the other forms of eval, and a direct one in the scopes of with and catch
        "1;\n\n(0, eval)('\\n(')",
        "1;\nvar e = eval\n\ne('1\\n2\\nthrow 7')",
        "1;\n\neval.call(this, '\\n\\n(')",
        "var o = {}\nwith (o) {\n\n eval('\\n(')\n}",
        "try {\n throw 1\n} catch (c) {\n\n eval('1\\nthrow c')\n}",
        "function f() {\n\n eval('function g() {\\n null.x\\n}')\n g()\n}\nf()",
        // what the code run threw, and what is thrown again
        "1\neval('1\\n2\\nthrow 7')",
        "1\neval('1\\n2\\nthrow new Error(7)')",
        "try { eval('(') } catch (e) { x = e }\n\nthrow x",
        "try { null.x } catch (e) { x = e }\n\nthrow x",
        "try {\n throw 2\n} catch (e) {\n\n throw e\n}",
        "var o = { valueOf: function () {\n throw 2\n} };\n\n+o",
        "function f() {\n null.x\n}\n\nf()",
        // in code the Function constructor builds: a plain value, and one a finally throws again
        "1\nvar f = Function('\\n\\nthrow 2')\n\nf()",
        "var f = Function('a', 'try {\\n throw a\\n var b = 1\\n} finally {\\n}')\n\n\nf(3)",
        "var e = new Error('x')\n\n\nthrow e",
        "1\n2\n(",
    };
    const OvShortScriptBudget budget(1 << 30);
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        QScriptEngine bare;
        bare.evaluate(program);
        ASSERT_TRUE(bare.hasUncaughtException());
        QScriptEngine engine;
        EXPECT_EQ(OvScriptBudget::evaluate(engine, program, nullptr), OvScriptBudget::Finished);
        EXPECT_EQ(OvScriptBudget::uncaught_exception_line(engine),
                  bare.uncaughtExceptionLineNumber());
    }
}

} // namespace Orvalin
