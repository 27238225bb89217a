#include "ovscriptcheckpoints.h"

#include <QScriptEngine>
#include <QStringList>

#include <gtest/gtest.h>

namespace Orvalin {

namespace {

// A program written with '#' where a checkpoint belongs (no program here holds a '#' of its
// own) and \uXXXX for the characters a source file cannot show.
QString expand(const char* marked)
{
    QString text = QString::fromUtf8(marked);
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        bool hex = false;
        if (text[i] == '@' && i + 4 < text.size()) {
            const ushort code = text.midRef(i + 1, 4).toUShort(&hex, 16);
            if (hex) {
                out += QChar(code);
                i += 4;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString plain(const char* marked)
{
    return expand(marked).remove('#');
}

QString checked(const char* marked)
{
    return expand(marked).replace('#', QLatin1String(kOvScriptCheckpoint));
}

std::string shown(const QString& text)
{
    return text.toStdString();
}

} // namespace

// '@XXXX' is the character U+XXXX.
TEST(ScriptCheckpoints, GoAtTheStartOfEveryFunctionBodyAndEveryCatchAndFinallyBlock)
{
    const char* const kCases[] = {
        // what gets one
        "function f(a, b) {# return a; }",
        "var f = function () {# }, g = function named() {# };",
        "var o = { get x() {# return 1; }, set x(v) {# }, get: 1, set: function () {# } };",
        "var o = { get\nx() {# return 1; } };",
        "var o = { get get() {# return 1; } };",
        "var o = { g\\u0065t x() {# return 1; } };",
        "try { a(); } catch (e) {# b(); } finally {# c(); }",
        "try { a(); } finally {# c(); }",
        "function outer() {# return function () {# try {} catch (e) {# } }; }",
        "new function () {# this.x = 1; };",
        "(function () {# })();",
        "if (1) function f() {# }",
        "lbl: function f() {# }",
        // what does not
        "if (a) { b(); } else { c(); } while (a) { } for (;;) { } do { } while (0); with (o) { }",
        "switch (a) { case 1: { break; } default: }",
        "var o = { a: { b: {} } }; { } lbl: { }",
        "x = a ? { b: 1 } : { c: function () {# } };",
        // strings, comments and regular expressions that look like code
        "'function () { }'; \"catch (e) { }\"; 'a\\'function(){}'; \"a\\\"function(){}\";",
        "// function () { }\n/* catch (e) { } */ /* \n function f() { } */ x;",
        "'a\\\nfunction () { }';",
        "'a\\\r\nfunction () { }';",
        "'a\\\n\rfunction () { }';",
        "'a\\@2028function () { }';",
        "'a\\@2029function () { }';",
        "'a@FEFF\\@FEFF\nfunction () { }';",
        "/function () { }/.test(s); /[/]function () { }/.test(s); /\\/function () { }/.test(s);",
        "/[\\]/]function () { }/.test(s);",
        "x = 1 <!-- function () { }\nfunction f() {# }",
        "--> function () { }\nfunction f() {# }",
        "  @00A0@FEFF--> function () { }\nfunction f() {# }",
        "x = 1;\n/* */ --> function f() {# }\n",
        "x = 1; --> function f() {# }\n",
        "// c@2028function f() {# }",
        "// c@2029function f() {# }",
        "// c\rfunction f() {# }",
        "<!-- c@2028function f() {# }",
        // a division told from a regular expression by what came before it
        "var x = {} / 1; function f(n) {# } var y = 1 / 1;",
        "var x = function () {# } / 1; function f(n) {# } var y = 1/1;",
        "function f() {# } /function () { }/.test(s);",
        "if (a) { } /function () { }/.test(s);",
        "if (a) /function () { }/.test(s);",
        "while (a) /function () { }/.test(s);",
        "f(a) / 2; function g() {# } / 2;",
        "a++ / 2; function g() {# } / 2;",
        "a-- / 2; function g() {# } / 2;",
        "1. / 2; function g() {# } / 2;",
        "1.e1 / 2; .5 / 2; 0x1F / 2; function g() {# } / 2;",
        "a[0] / 2; function g() {# } / 2;",
        "this / 2; null / 2; true / 2; function g() {# } / 2;",
        "a.return / 2; function g() {# } / 2;",
        "x = a\n/ 2 / function g() {# };",
        "x = a\n++/function () { }/.lastIndex;",
        "x = a\n!/function () { }/.test(s);",
        "return /function () { }/; typeof /function () { }/; a in /function () { }/;",
        "x instanceof /function () { }/; new /function () { }/; delete /function () { }/;",
        "void /function () { }/; throw /function () { }/;",
        "switch (a) { case /function () { }/: }",
        "do /function () { }/.test(s); while (0) /function () { }/.test(s);",
        "if (a) b; else /function () { }/.test(s);",
        "lbl: /function () { }/.test(s);",
        "a ? /function () { }/ : /function () { }/;",
        "var a\n/function () { }/.test(s);",
        "var a = 1, b\n/function () { }/.test(s);",
        "x: for (;;) { break x\n/function () { }/.test(s); }",
        "x = { a: 1 }\n/ 2 / function () {# };",
        "return\n{ a: function () {# } }",
        "x = (function () {# }) / 2;",
        "x = [function () {# }] / 2;",
        "x = {} /function () {# }/ 1;",
        // object literals, blocks and the parameters of the function constructor
        "{ a: function () {# } }",
        "({ a: function () {# } }).a / 2;",
        "x = { 'a': function () {# }, 1: function () {# }, b: {} / 2 };",
        "for (var i = { a: 1 }; i; ) { }",
        "var x = a ? function () {# } : 0; f(function () {# }, function () {# });",
        // unicode white space, line terminators and identifiers
        "var\u00a0x@3000=@2003{}@202F/1;function@1680f(){#}",
        "var a\\u0061 = 1; aa / 2; function f() {# } / 2;",
        "var \\u0069f = 1; \\u0069f / 2; function f() {# } / 2;",
        "var x@0301 = 1; x@0301 / 2; function f() {# } / 2;",
        // programs the engine refuses: the reading goes on
        "'unterminated\nfunction f() {# }",
        "x = / unterminated\nfunction f() {# }",
    };
    for (const char* marked : kCases) {
        SCOPED_TRACE(marked);
        EXPECT_EQ(shown(ov_script_with_checkpoints(plain(marked))), shown(checked(marked)));
    }
}

TEST(ScriptCheckpoints, FunctionConstructorArgumentsAreReadAsTheOneProgramTheyMake)
{
    struct Case {
        std::vector<const char*> arguments;
        std::vector<const char*> expected;
    };
    const Case kCases[] = {
        {{}, {"#"}},
        {{"return 1"}, {"#return 1"}},
        {{"a", "b", "return a + b"}, {"a", "b", "#return a + b"}},
        {{"a", "return function () { return a; }"}, {"a", "#return function () {# return a; }"}},
        // a parameter that closes the list and carries a body of its own
        {{"n){if(n>0){g(n-1);g(n-1);}//", ""}, {"n){#if(n>0){g(n-1);g(n-1);}//", ""}},
        {{"a /* ) { */", "return a"}, {"a /* ) { */", "#return a"}},
        {{"a", "return 1 // {"}, {"a", "#return 1 // {"}},
        {{"a", "--> function f() {# }"}, {"a", "#--> function f() {# }"}},
        {{"a", "'{' + function () {# }"}, {"a", "#'{' + function () {# }"}},
    };
    for (const Case& c : kCases) {
        QStringList arguments;
        for (const char* argument : c.arguments)
            arguments << plain(argument);
        SCOPED_TRACE(shown(arguments.join(QLatin1String(" | "))));
        QStringList expected;
        for (const char* argument : c.expected)
            expected << checked(argument);
        QStringList rewritten = ov_script_function_with_checkpoints(arguments);
        EXPECT_EQ(shown(rewritten.join(QLatin1String(" | "))),
                  shown(expected.join(QLatin1String(" | "))));
    }
}

} // namespace Orvalin
