#include "ovdbscript.h"
#include "ovscriptbudget.h"
#include "ovscriptcheckpoints.h"
#include "ovscriptregexpdepth.h"
#include "ovtestscriptbudget.h"
#include "ovtestscriptnode.h"
#include "ovvariable.h"

#include <QScriptEngine>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

// ‹ and › around the object of a for-in, which is wrapped in a check that lists a long text's
// names.
const QString kForInOpening = QString::fromUtf8("‹");
const QString kForInClosing = QString::fromUtf8("›");

QString plain(const char* marked)
{
    return expand(marked).remove('#').remove(kForInOpening).remove(kForInClosing);
}

// With its checkpoints, and without the byte order marks the engine drops.
QString checked(const char* marked)
{
    return expand(marked)
        .replace('#', QLatin1String(kOvScriptCheckpoint))
        .remove(QChar(0xFEFF))
        .replace(kForInOpening, QLatin1String("\"\".") + QLatin1String(kOvScriptCheck) + "((")
        .replace(kForInClosing, QLatin1String("), 1)"));
}

std::string shown(const QString& text)
{
    return text.toStdString();
}

// Written as for the checkpoints, with « and » around a call wrapped in a check and ¤ where a
// check goes first.
const QString kOpening = QString::fromUtf8("«");
const QString kClosing = QString::fromUtf8("»");
const QString kFirst = QString::fromUtf8("¤");
// ⟨ and ⟩ around the last argument of new Function, wrapped in a check that notes its line.
const QString kConstructionOpening = QString::fromUtf8("⟨");
const QString kConstructionClosing = QString::fromUtf8("⟩");

QString plain_of_checks(const char* marked)
{
    return plain(marked)
        .remove(kOpening)
        .remove(kClosing)
        .remove(kFirst)
        .remove(kConstructionOpening)
        .remove(kConstructionClosing);
}

QString with_checks(const char* marked)
{
    const QString check = QLatin1String("\"\".") + QLatin1String(kOvScriptCheck);
    return checked(marked)
        .replace(kOpening, check + '(')
        .replace(kClosing, QLatin1String(")"))
        .replace(kFirst, check + QLatin1String("(), "))
        .replace(kConstructionOpening, check + QLatin1String("(("))
        .replace(kConstructionClosing, QLatin1String("), 2)"));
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
        "if (a) { b(); } else { c(); } while (a) {# } for (;;) {# } do { } while (0); with (o) { }",
        // loop bodies whose first statement gives the engine no place to check
        "for (k in‹ o›) {# var x; } while (a) {# { b(); } } for (;;) {# function g() {# } }",
        "while (a) {# /* c */ } for (;;) { const c = 1; } for (;;) {# const c; } for (;;) {#}",
        // and those whose first statement does
        "while (a) { b(); } for (k in‹ o›) { if (k) { } } for (;;) ; while (a) b();",
        "for (;;) { var y = 1; } while (a) { var\ty\t= b, z; } for (;;) {# var y == 1; }",
        "for (;;) { var y = 1; } while (a) { var\ty\t= b, z; } for (;;) {# var y == 1; }",
        "for (;;) { v\\u0061r; } do { } while (a) for (;;) { lbl: ; }",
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
        "for (var i = { a: 1 }; i; ) {# }",
        "var x = a ? function () {# } : 0; f(function () {# }, function () {# });",
        // unicode white space, line terminators and identifiers
        "var\u00a0x@3000=@2003{}@202F/1;function@1680f(){#}",
        "var a\\u0061 = 1; aa / 2; function f() {# } / 2;",
        "var \\u0069f = 1; \\u0069f / 2; function f() {# } / 2;",
        "var x@0301 = 1; x@0301 / 2; function f() {# } / 2;",
        // programs the engine refuses: the reading goes on
        "'unterminated\nfunction f() {# }",
        "x = / unterminated\nfunction f() {# }",
        // slashes where an operand may start that close on their line or not
        "x = /[/[/[/[\nfunction f() {# }",
        "x = /[/[/[ function () { } /]/ function g() {# }",
        "x = /\\/\\/\\/\nfunction f() {# }",
        "x = [/[/, /a/, function () {# }]",
        "x = /[ function () {# }\n/[/ + function () {# }",
        "x = /[\\]/ function () {# }\nfunction f() {# }",
        "x = (/[/(/[/(/[/ function () {# })",
        "x = /[/[/[/]/.test(s) / function () {# }",
        "f(/[, function () {# }, /[, function () {# })",
    };
    for (const char* marked : kCases) {
        SCOPED_TRACE(marked);
        EXPECT_EQ(shown(ov_script_with_checkpoints(plain(marked))), shown(checked(marked)));
    }
}

// A built-in call gives the engine no hook: a check follows every call that another call of the
// same statement follows, and goes first in a loop's condition and step that call something.
TEST(ScriptCheckpoints, ACallThatAnotherCallOfItsStatementFollowsIsWrappedInACheck)
{
    const char* const kCases[] = {
        "x = «f()» + g();",
        "[«a.join('x')», «a.join('y')», a.join('z')];",
        "x = f(«g(«h()»)»);",
        "««a.slice()».sort()».join();",
        "o = { a: «f()», b: g() }; x = «/a/.test(s)» + /b/.test(t);",
        "typeof «f()» + g(); x = «f()» - -«g()» * !h();",
        "x = [«f()», function () {# a(); b(); }, g()];",
        "x = «(function () {# a(); })()» + «(f)(1)» + «a[«f()»](«g()»)» + h();",
        "x = new A(1) + «new B(2).c()» + new new X()() + new D + «new E(1)(2)» + f();",
        "x = ««a\n(b)»\n(c)» + d();",
        "function h() {# return «f()» + g(); }",
        "for (;;) «f()» + g();",
        // statements between the calls
        "f(); g(); h()",
        "x = f()\ng();",
        "if (f()) g(); else h();",
        "if (f()) { g(); } h();",
        "try { f(); } catch (e) {# g(); } h();",
        "for (k in‹ o()›) a();",
        // the object of a for-in, listed in one step: the first in of the head at its own level
        "for (var k in‹ a in b›) {#} for (k in‹ a, b›) ; for (var k = 1 in‹ o›) ;",
        "for (x in‹ function () {# for (y in‹ z›) ; }›) ; for (o[a in b] in‹ c›) ;",
        "for (k in‹ o // c\n›) ; for (k in‹(«f()» + g())›) ; for (k\nin‹\no\n›) ;",
        "for (i = ('a' in o); i < 1; i++) ; for (i = 0;¤ f('a' in o); i++) ; x = 'a' in o;",
        // the last argument of new Function(...), whose line the engine names a syntax error by
        "x = new Function(a,⟨ b⟩) + new Function + new F(c) + new Function() + Function(d);",
        "x = new Function(⟨«f()»⟩) + g(); y = new Function(a,⟨ new Function(⟨b⟩)⟩);",
        "x = new Function(⟨'a'\n⟩)\n(1); y = new Function /* c */ (a); z = new Function(⟨[a, b]⟩);",
        // a loop's condition and step run again after its body
        "while (¤c()) g();",
        "for (i = f();¤ t();¤ u()) {#}",
        "for (var i = 0; i < n;¤ i = f(i)) {#}",
        "do f(); while (¤«g()» && h())",
        "while (x) f();",
        // the tests of a switch's cases run one after the other
        "switch (f()) { case ¤«g()» + h(): i(); case 1: case ¤j(): break; default: k(); }",
    };
    for (const char* marked : kCases) {
        SCOPED_TRACE(marked);
        EXPECT_EQ(shown(ov_script_with_checkpoints(plain_of_checks(marked))),
                  shown(with_checks(marked)));
    }

    // Read as the one program the constructor joins; a call that begins in what the engine adds
    // (only a text it refuses has one) is not wrapped.
    const std::vector<std::vector<const char*>> kArguments[] = {
        {{"a", "return «f(a)» + g(a)"}, {"a", "#return «f(a)» + g(a)"}},
        {{"«f()» + g()"}, {"#«f()» + g()"}},
        {{"}).x() + «f()» + g(); ((function () {"}, {"#}).x() + «f()» + g(); ((function () {#"}},
    };
    for (const auto& c : kArguments) {
        QStringList arguments;
        for (const char* argument : c[0])
            arguments << plain_of_checks(argument);
        SCOPED_TRACE(shown(arguments.join(QLatin1String(" | "))));
        QStringList expected;
        for (const char* argument : c[1])
            expected << with_checks(argument);
        EXPECT_EQ(shown(ov_script_function_with_checkpoints(arguments).join(QLatin1String(" | "))),
                  shown(expected.join(QLatin1String(" | "))));
    }
}

// Each slash of such a line begins a regular expression that never closes; read afresh from each
// to the line's end, these texts took tens of minutes.
TEST(ScriptCheckpoints, LongLinesOfSlashesThatCloseNoRegularExpressionAreReadThrough)
{
    const char* const kPieces[] = {"/[", "/\\", "[/"};
    for (const char* piece : kPieces) {
        SCOPED_TRACE(piece);
        const QString line = QStringLiteral("x = ") + QString(piece).repeated(300000);
        const QString marked = line + " function () {# }\nfunction f() {# }";
        EXPECT_EQ(ov_script_with_checkpoints(QString(marked).remove('#')),
                  QString(marked).replace('#', QLatin1String(kOvScriptCheckpoint)));
    }
}

// The engine would overflow its stack compiling it; it throws its error where it is evaluated.
TEST(ScriptCheckpoints, ALiteralNestedTooDeeplyBecomesTheExpressionThatRefusesIt)
{
    const QString open = QString("(").repeated(kOvScriptMaxRegExpDepth + 1);
    const QString close = QString(")").repeated(kOvScriptMaxRegExpDepth + 1);
    const QString refusal = QLatin1String(kOvScriptRegExpRefusal);
    const QString checkpoint = QLatin1String(kOvScriptCheckpoint);
    const QString atLimit = "x = /" + open.mid(1) + 'a' + close.mid(1) + "/g; function f() { }";
    EXPECT_EQ(ov_script_with_checkpoints(atLimit),
              QString(atLimit).replace("{ }", "{" + checkpoint + " }"));
    EXPECT_EQ(ov_script_with_checkpoints("x = /[(]" + open + 'a' + close + "/gi.test(s) / 2;"),
              "x = " + refusal + ".test(s) / 2;");

    // Read as the program the constructor joins, the literal takes in a comma between two
    // arguments (which the engine refuses), and the comma goes into a comment.
    const QStringList arguments = {"x){ return /" + open, 'a' + close + "/.test(x); }//", ""};
    const QStringList expected = {"x){" + checkpoint + " return " + refusal + "/*",
                                  "*/.test(x); }//", ""};
    EXPECT_EQ(ov_script_function_with_checkpoints(arguments), expected);
    EXPECT_EQ(ov_script_function_with_checkpoints({"return /" + open + 'a' + close + '/'}),
              QStringList(checkpoint + "return " + refusal));
}

// A part of the program with checkpoints maps back to the text it came from, a literal refused
// included; one that begins or ends in what the reading put in, or a text that is not the program
// with its checkpoints, maps to none.
TEST(ScriptCheckpoints, TextAsWrittenIsWhatAPartWithCheckpointsCameFrom)
{
    const QString deep = '/' + QString("(").repeated(kOvScriptMaxRegExpDepth + 1) + 'a' +
                         QString(")").repeated(kOvScriptMaxRegExpDepth + 1) + '/';
    const QString program = QString::fromUtf8("var a = 1;\xef\xbb\xbf function f(b) { for (;;) {} "
                                              "return h(1) + eval('b') + ") +
                            deep + "; }\nfunction g() {}";
    const QString checked = ov_script_with_checkpoints(program);
    const QString written = QString(program).remove(QChar(0xFEFF));
    const OvScriptWrittenText text(program, checked);
    const auto part = [&checked](const QString& from, const QString& to) {
        const int start = checked.indexOf(from);
        return std::make_pair(start, checked.indexOf(to, start) + to.size());
    };
    struct Case {
        std::pair<int, int> range;
        QString expected;
    };
    const Case kCases[] = {
        {part("{", "; }\n"),
         written.mid(written.indexOf('{'), written.indexOf("; }\n") + 4 - written.indexOf('{'))},
        {part("function g", "}"), QString("function g() {}")},
        {part("var", "var"), QString("var")},
        {part(kOvScriptCheckpoint, "}"), QString()},
        {part("{", kOvScriptCheckpoint), QString()},
        {part("{", kOvScriptRegExpRefusal), QString()},
        {part("h(1)", "h(1)"), QString("h(1)")},
        {part("Function.", "h(1)"), QString()},
        {part("h(1)", "h(1))"), QString()},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.range.first);
        EXPECT_EQ(text.part(c.range.first, c.range.second), c.expected);
        EXPECT_EQ(text.part(c.range.first, c.range.second).isNull(), c.expected.isNull());
    }
    EXPECT_TRUE(OvScriptWrittenText(program, checked + ' ').part(0, 3).isNull());
    EXPECT_TRUE(text.part(3, 3).isNull());
    EXPECT_TRUE(text.part(0, checked.size() + 1).isNull());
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

namespace {

// Writes programs from a fixed seed that mix what the reading must tell apart: strings with
// escapes and continuations, regular expressions with classes and flags, every comment, line
// terminator and space, divisions after braces, parentheses, increments and numbers, object
// literals, function expressions, getters, setters, labels, eval and the Function
// constructor. Each program ends by joining what it computed, strings and regular
// expressions included, so a checkpoint put into one of them shows in its value; every
// function body it writes is called. Portable programs keep to what the syntax check's older
// parser knows too, so that its verdict is not always a refusal.
class ProgramWriter
{
public:
    // With a runaway body, that body (counted in writing order among those that run) first
    // calls itself twice to a depth no budget of a test outlasts.
    ProgramWriter(std::uint32_t seed, bool portable, int runawayBody = -1)
        : m_random(seed), m_portable(portable), m_runawayBody(runawayBody)
    {
    }

    QString program()
    {
        QString out = QStringLiteral("var out = [], v = 1, tmp, d = 0;");
        const int statements = 3 + pick(5);
        for (int i = 0; i < statements; ++i) {
            out += separator();
            out += statement(2);
        }
        out += separator();
        return out + QStringLiteral("out.join('|')");
    }

    int bodies() const { return m_bodies; }

private:
    int pick(int n) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(n)); }
    template <size_t N> QString one_of(const char* const (&choices)[N])
    {
        return QString::fromUtf8(choices[pick(static_cast<int>(N))]);
    }

    // Between two tokens: white space, a line end or a comment; a line end only where no
    // semicolon would be inserted, so the program keeps its meaning.
    QString separator()
    {
        const char* const kPortable[] = {
            " ", "", "\t", "\n", "\r\n", "\r", " /* c / { */ ", "/*\n*/", "// c } {\n", "\n  "};
        const char* const kAll[] = {"@00A0",
                                    "@2003",
                                    "@3000",
                                    "@FEFF",
                                    "\v",
                                    "\f",
                                    "@1680",
                                    "@2028",
                                    "@2029",
                                    "<!-- c { \n",
                                    "\n--> c { \n",
                                    "// c@2028",
                                    "\r\n  --> c / \n",
                                    "@202F",
                                    "\n\r",
                                    "<!-- c /* \n",
                                    "\n--> c /* \n",
                                    "// c /*@2028",
                                    "// c /*@2029",
                                    "\n --> c ' \n"};
        if (m_portable || pick(3) > 0)
            return one_of(kPortable);
        return expand(one_of(kAll).toUtf8().constData());
    }

    // A division and what follows it before the next token.
    QString divide()
    {
        const QString s = separator();
        return s.startsWith('/') ? "/ " + s : '/' + s;
    }

    QString string_literal()
    {
        const char* const kPieces[] = {"a",
                                       " ",
                                       "/",
                                       "//",
                                       "/*",
                                       "*/",
                                       "{",
                                       "}",
                                       "(",
                                       ")",
                                       "function () { }",
                                       "catch (e) {",
                                       "<!--",
                                       "-->",
                                       "\\\\",
                                       "\\n",
                                       "\\u0041",
                                       "\\x41",
                                       "[/]",
                                       "\\/",
                                       "'",
                                       "\"",
                                       "\\\n",
                                       "\\\r\n",
                                       "\\\r"};
        const char* const kUnportable[] = {"\\@2028", "\\@2029", "\\\n\r", "@FEFF", "@00A0"};
        const QChar quote = pick(2) ? '"' : '\'';
        QString text = quote;
        const int pieces = pick(6);
        for (int i = 0; i < pieces; ++i) {
            QString piece = !m_portable && pick(4) == 0
                                ? expand(one_of(kUnportable).toUtf8().constData())
                                : one_of(kPieces);
            if (piece == QString(quote))
                piece.prepend('\\');
            text += piece;
        }
        return text + quote;
    }

    QString regexp_literal()
    {
        const char* const kPortable[] = {"a",     "\\/", "\\(",  "\\)",    "\\{", "\\}", "b*",
                                         "(?:c)", "x|y", "[^a]", "[(){}]", "\\[", "\\]"};
        const char* const kInClasses[] = {
            "[/]", "[\\]/]", "[^/]", "[/*]", "[//]", "[/]function () { }", "[/]catch (e) { }"};
        const char* const kFlags[] = {"", "g", "i", "m", "gi", "gim"};
        QString text = QStringLiteral("/a");
        const int pieces = pick(4);
        for (int i = 0; i < pieces; ++i)
            text += !m_portable && pick(3) == 0 ? one_of(kInClasses) : one_of(kPortable);
        return text + '/' + one_of(kFlags);
    }

    QString number()
    {
        const char* const kNumbers[] = {"1.", ".5", "0x1F", "1e2", "7", "1.5e-1", "10"};
        return one_of(kNumbers);
    }

    // The start of a body: the runaway's recursion when it is this one.
    QString body_start(bool runs)
    {
        if (!runs || !m_sure || m_bodies++ != m_runawayBody)
            return QString();
        return QStringLiteral("if (d < 26) { d++; arguments.callee(); arguments.callee(); d--; }");
    }

    // A body that is never called holds nothing that runs.
    QString function_body(bool runs, int depth)
    {
        const bool sure = m_sure;
        m_sure = sure && runs;
        const QString text = cat({"{", body_start(runs), separator(), "return ", expression(depth),
                                  ";", separator(), "}"});
        m_sure = sure;
        return text;
    }

    // Text that reads in a string literal as the given text.
    static QString quoted(const QString& text)
    {
        QString out = QStringLiteral("\"");
        for (QChar c : text) {
            switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '"':
                out += QLatin1String("\\\"");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case 0x2028:
                out += QLatin1String("\\u2028");
                break;
            case 0x2029:
                out += QLatin1String("\\u2029");
                break;
            default:
                out += c;
            }
        }
        return out + '"';
    }

    QString expression(int depth)
    {
        const int choices = depth > 0 ? 24 : 4;
        const int choice = pick(choices);
        const QString s = separator();
        switch (choice) {
        case 0:
            return string_literal();
        case 1:
            return number();
        case 2:
            return cat({"String(", s, regexp_literal(), s, ")"});
        case 3:
            return cat({regexp_literal(), ".test(", string_literal(), ")"});
        case 4:
            return cat({"(", expression(depth - 1), s, divide(), expression(depth - 1), ")"});
        case 5:
            return pick(2) ? cat({"(v++", s, "/ 2)"}) : cat({"(v--", s, divide(), "2)"});
        case 6:
            return cat({"({", s, "k:", s, expression(depth - 1), ", 'q': ", expression(depth - 1),
                        s, "}).k"});
        case 7:
            return cat({"[{}", s, divide(), number(), "][0]"});
        case 8:
            return cat({"(function (x)", s, function_body(true, depth - 1), ")(",
                        expression(depth - 1), ")"});
        case 9:
            return cat({"(function () ", function_body(false, depth - 1), s, "/ 2)"});
        case 10:
            if (m_portable)
                return cat({"({m: function () ", function_body(true, depth - 1), "}).m()"});
            return cat(
                {"({", s, "get ", s, "g()", s, function_body(true, depth - 1), ", get: 1 }).g"});
        case 11:
            if (m_portable)
                return cat({"(", expression(depth - 1), ")"});
            return cat({"(function () { var o = {set s(w) {", body_start(true),
                        " this.w = w; }}; o.s = ", expression(depth - 1), "; return o.w; })()"});
        case 12:
            return cat({"(", expression(depth - 1), s, "?", s, unsure_expression(depth - 1), s, ":",
                        s, unsure_expression(depth - 1), ")"});
        case 13:
            return cat({"typeof", s, " ", regexp_literal()});
        case 14:
            return cat({"(void ", regexp_literal(), ")"});
        case 15:
            return cat({"!", s, regexp_literal(), ".test('a')"});
        case 16:
            return cat({"eval(", quoted(expression(depth - 1)), ")"});
        case 17: {
            const char* const kConstructors[] = {"Function", "new Function",
                                                 "(function () {}).constructor"};
            return cat({"(", one_of(kConstructors), "('x', ",
                        quoted(cat({body_start(true), "return ", expression(depth - 1)})),
                        "))(1)"});
        }
        case 18:
            return cat({"(", string_literal(), s, "in", s, "{ a: 1, '\"': 2 })"});
        case 19:
            return cat({"(", expression(depth - 1), ",", s, expression(depth - 1), ")"});
        case 20:
            return cat({"(6", s, divide(), "2", s, divide(), "1.)"});
        case 21:
            return cat({"(function () ", function_body(false, depth - 1), ".length)"});
        case 22:
            return cat({"[", expression(depth - 1), ",", s, regexp_literal(), "].length"});
        default:
            return cat({"(new function () {", body_start(true), " this.p = ", expression(depth - 1),
                        "; }).p"});
        }
    }

    // An expression that may not be evaluated: no runaway body goes there.
    QString unsure_expression(int depth)
    {
        const bool sure = m_sure;
        m_sure = false;
        const QString text = expression(depth);
        m_sure = sure;
        return text;
    }

    QString push(int depth) { return cat({"out.push(", expression(depth), ");"}); }

    QString unsure_push(int depth) { return cat({"out.push(", unsure_expression(depth), ");"}); }

    QString statement(int depth)
    {
        const int choice = pick(13);
        const QString s = separator();
        switch (choice) {
        case 0:
            return cat({"if (", expression(depth), ") {", s, unsure_push(depth), s, "}", s,
                        regexp_literal(), ".test('a') && ", unsure_push(depth)});
        case 1:
            return cat({"if (", expression(depth), ")", s, unsure_push(depth), s, "else ",
                        unsure_push(depth)});
        case 2: {
            const QString name = QStringLiteral("f%1").arg(m_functions++);
            return cat({"function ", name, "(x)", s, function_body(true, depth), s,
                        regexp_literal(), ".test('b') || ", unsure_push(depth), s, "out.push(",
                        name, "(1));"});
        }
        case 3:
            return cat({"try {", s, "throw ", expression(depth), ";", s, "} catch (e) {", s,
                        "out.push(e);", s, "} finally {", s, push(depth), s, "}", s,
                        regexp_literal(), ".test('c');"});
        case 4: {
            const QString label = QStringLiteral("lbl%1").arg(m_functions++);
            return cat({label, ": for (var i = 0; i < 2; i++) {", s, "if (i) continue ", label, ";",
                        s, push(depth), "}"});
        }
        case 5:
            return cat({"switch (", expression(depth), ") {", s, "case ", expression(depth), ":", s,
                        unsure_push(depth), " break;", s, "default:", s, unsure_push(depth), "}"});
        case 6:
            return cat({"tmp = {}", s, divide(), number(), ";", s, "out.push(tmp);"});
        case 7:
            return cat({"tmp = function () ", function_body(false, depth), s, "/ 2;", s,
                        "out.push(tmp);"});
        case 8:
            return cat({"do ", push(depth), " while (0)", s, ";", regexp_literal(), ".test('');"});
        case 9:
            return cat({"with ({w: ", expression(depth), "})", s, "out.push(w);"});
        case 10:
            return cat({"var a = ", expression(depth), ",", s, "b = ", expression(depth), ";", s,
                        "out.push(a, b);"});
        case 11:
            return cat({"tmp = 6\n/ 2 ", divide(), "1;", s, "out.push(tmp);"});
        default:
            return cat({"{", s, push(depth), s, "}"});
        }
    }

    // The parts in the order written, each drawn from the seed in that order.
    static QString cat(std::initializer_list<QString> parts)
    {
        QString out;
        for (const QString& part : parts)
            out += part;
        return out;
    }

    std::mt19937 m_random;
    bool m_portable;
    int m_runawayBody;
    int m_bodies = 0;
    int m_functions = 0;
    bool m_sure = true; // what is written now is evaluated whenever the program runs
};

// What a program computes: its value as text, or its uncaught exception.
struct Outcome {
    bool threw = false;
    std::string value;
    bool operator==(const Outcome& other) const
    {
        return threw == other.threw && value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    return out << (outcome.threw ? "threw " : "gave ") << outcome.value;
}

Outcome run_plain(const QString& program)
{
    QScriptEngine engine;
    const QScriptValue value = engine.evaluate(program);
    return {engine.hasUncaughtException(), value.toString().toStdString()};
}

Outcome run_checked(const QString& program)
{
    QScriptEngine engine;
    QScriptValue value;
    EXPECT_EQ(OvScriptBudget::evaluate(engine, program, &value), OvScriptBudget::Finished);
    return {engine.hasUncaughtException(), value.toString().toStdString()};
}

constexpr std::uint32_t kSeed = 71;
constexpr int kGenerated = 150;

// The issue's examples, the cases of the budget's tests and programs of the reading's edges.
const char* const kWritten[] = {
    "var x = {} / 1; var y = 1/1; String(x) + y",
    "var x = function(){} / 1; var y = 1/1; String(x) + y",
    "var a = 1; var x = a++ / 2; var y = 4 / 2; var s = \"/ function(){}\"; s + x + y",
    "var a = 1; var x = a-- / 2; var y = 4 / 2; var s = \"/ function(){}\"; s + x + y",
    "var x = 1. / 2; var y = 4 / 2; var s = \"/ function(){}\"; s + x + y",
    "/[/](a){2}/.test(\"/aa\")",
    "var a = 1; var b = a++ / 2; var s = \"x/ g(1){}\"; s",
    "'a@2028b'",
    "var s = 'a\\\r\nb{function(){}}'; s",
    "var s = 'a\\@2028b{function(){}}'; s",
    "// c@2028 'after a line end' + function(){ return 1; }()",
    "// c@2029 'after a line end'",
    "<!-- c\n'after <!--'",
    "1\n--> c\n'after -->'",
    "1 /* \n */ --> 2",
    "@FEFF'a@FEFFb'.length + String(/a@FEFF[/]/)",
    "retu@FEFFrn",
    "(function () { retu@FEFFrn 5; })()",
    "var x@00A0=@3000{ get@2003a() { return 'got'; } }; x.a",
    "Function(\"n){return 7}//\", \"\")",
    "var g = Function(\"n){if(n>0){return n*g(n-1);}return 1;//\", \"\"); g(5)",
    "(function(){}).constructor('a', 'b', 'return a + b / 2')(1, 4)",
    "new Function('return \"{\" + function () { return 1; }()')()",
    "Function('a', '--> x\\nreturn a')(2)",
    "Function('a', 'return a <!-- x\\n+ 1')(2)",
    "Function({ toString: function () { return 'return 9'; } })()",
    "var s = ''; Function({ toString: function () { s += 'a'; return 'x'; } }, "
    "{ toString: function () { s += 'c'; return 'y'; } }, "
    "{ toString: function () { s += 'b'; return 'return x + y'; } })(1, 2) + s",
    "var s = ''; try { Function({ toString: function () { throw 'refused'; } }, ''); }"
    " catch (e) { s += e; } s",
    "try { Function('(') } catch (e) { e.name }",
    "function f(n) { return n > 1 ? n * f(n - 1) : 1; } f(5)",
    "'function (a) { while } ) {' + \"){\"",
    "/* ) { */ // ) {\n'kept'",
    "var s = ''; if (true) /a(b){2}/.test('abb') ? s = 'regexp' : s = 'no'; s",
    "var r = /a\\/\\) {/; r.source",
    "var n = (6) / 2 / (1); n",
    "switch (2) { case 1: 'one'; break; case 2: 'two'; }",
    "var o = { get x() { return 7; } }; o.x",
    "(function () { var a = 5; return eval('var b = a * 2; b') + b; })()",
    "(function () { var a = 5; return (function () { return eval('a'); })(); })()",
    "with ({ q: 3 }) eval('q')",
    "try { throw 4; } catch (e) { eval('e') }",
    "eval('var z = 1'); typeof z",
    "(function () { eval('var z = 1'); return typeof z; })() + typeof z",
    "try { eval('throw 5'); } catch (e) { 'caught ' + e }",
    "eval(42)",
    "new Function('a', 'b', 'return a + b')(2, 3)",
    "Function('return 1')() + ((function () {}) instanceof Function)",
    "(function () {}).constructor === Function",
    "function f() { throw new Error('x'); }\n\ntry { f(); } catch (e) { e.lineNumber }",
    "try {\n\n(function () { throw new Error('x'); })();\n} catch (e) { e.lineNumber }",
    "5; try { throw 1 } catch (e) { } finally { }",
    "var x = 0; x\n++\nx",
    "var a = 4\n/2/1; a",
    "var a\n/x/.source",
    "var a\n/ function f() { } /.source",
    "var a, b\n/ function f() { } /.source",
    "var a = 1, b = 2, g = 3, r = a\n/ function f() { } /g; String(r)",
    "do { x: { break x\n/ function f() { } /g.source } } while (0)",
    "var s = 'a\\\r\nfunction f() { }'; s",
    "var s = '<!-- function f() { }'; s + /<!-- function f() { }/.source",
    "1\n--> 'function f() { }'\n/ function f() { } /.source",
    "/* \n */ /x/.source + String(1 /* \n */ / 2)",
    "x: { break x\n/y/.source }",
    "do;while(0) /z/.source",
    "if (1) {} /a/.source",
    "function f(){} /1/.source",
    "(function f(){}) /1/ 1",
    "({}) /1/ 1",
    "var s = 0; switch (1) { case 1: s = 1 } /b/.source",
    "var o = {a: 1\n, b: function () { return 2; }}; o.b() / 1",
    "var o = {get\na() {return 1}}; o.a /1/ 1",
    "var a\\u0061 = 5; aa / 1",
    "var \\u0069f = 3; \\u0069f / 1",
    "'\\u00'",
    "/a/q",
    "/[/.source",
    "{ a: function () {} }",
    "var t = 1 ? { a: 1 } : { b: 2 }; t.a",
    "lbl: for (var i = 0; i < 3; i++) { if (i) continue lbl; } i",
    "try { eval(new Array(20000).join('/[')) } catch (e) { e.name }",
    "try { eval('x = ' + new Array(20000).join('/\\\\') + '\\n1') } catch (e) { e.name }",
    "var f = Function(new Array(20000).join('/[') + '\\nreturn 1'); f()",
    // calls wrapped in a check, and loops whose condition or step is checked first
    "var a = [3, 1, 2]; [a.slice().sort().join(), a.concat([4]).reverse().join('-'),"
    " String(a.join(a.join()))].join('|')",
    "function C(x) { this.x = x; } C.prototype.f = function () { return this.x; };"
    " var m = { C: C }; [new C(1).f(), new m.C(2).f(), (new C(3)).f() + new C(4).x].join()",
    "function F() { return function (y) { this.y = y; }; } var o = new new F()(5);"
    " [o.y, typeof o, new Date instanceof Date, typeof new Date().getTime()].join()",
    "var o = { v: 1, m: function () { return this === o; } }; with (o) { [m(), m() && m()].join() "
    "}",
    "var s = 0; for (var i = 0; i < [1, 2, 3].concat([4]).length;"
    " i = [i].concat([1]).reduce(function (a, b) { return a + b; })) s += Math.max(i, 1); s",
    "var n = 0, r = []; while ((n = [n].concat([1]).reduce(function (a, b) { return a + b; })) < 5)"
    " r.push(String(n)); do { r.push('d'); } while (r.join().length < 12 && r.concat([]).length);"
    " r.join()",
    "var x = 1; function g() { return eval('x') + eval('x') + (0, eval)('x'); } g()",
    "var f = function () { return 'f'; }, g = function () { return 'g'; };"
    " [true ? f() : g(), false ? f() : g(), f() || g(), f() && g(), (f(), g())].join()",
    "var a = []; a.push(1), a.push(2), a.push(3); var o = { p: [1].concat([2]), q: a.concat(a) };"
    " o.p.concat(o.q).join()",
    "String(/a/.exec('ab')) + /b/.test('ab') + /c/.test('ab') + /a/g.source",
    "function f() { return [1]; } typeof f().concat(f()) + delete f().x + void f()",
    "function f() { return 2; } -f() + ~f() + !f() + f() * f() / f() % f()",
    "function f() { return 1; } function g() { return 2; } try { f() = g(); } catch (e) { e.name }",
    "function f() { return 1; } try { f()++ + f(); } catch (e) { e.name }",
    "'abc'.split('').reverse().join('') + 'x'.concat('y', 'z').toUpperCase()",
    "var f = function (x) { return function () { return x; }; }\nvar y = f\n(3)\n(); y",
    "var s = ''; lbl: for (var i = 0; i < 3; i++) { if ([i].concat([]).length && i == 1)"
    " continue lbl; s += String(i) + String(i); } s",
    "function f() { return 2; } function g(v) { return v; }"
    " switch (f()) { case g(1): 'one'; break; case g(2): 'two'; }",
    "Math.max(Math.min(1, 2), Math.min(3, 4), Math.abs(-5)) + parseInt('7') * parseFloat('2')",
    // code Function builds, compiled as a program of its own
    "typeof Function() + Function('a', 'b', 'return a + b').length +"
    " Function('return typeof anonymous')() + Function('a', 'return a').name",
    "try { Function('}{') } catch (e) { [e.name, e.message, e.lineNumber].join() }",
    "try { Function('a', '\\n\\nthrow new Error(\"x\")')() } catch (e) {"
    " [e.message, e.lineNumber].join() }",
    "try { Function('}); (function () {') } catch (e) { e.name }",
    "try { Function('a) { return 1 }; (function (b', 'return 2') } catch (e) { e.name }",
    "Function('return this')() === this",
    "function outer() { var loc = 1; return Function('return typeof loc')(); } outer()",
    "var toString = 'global'; Function('u = 7; return [typeof toString, this.u]')().join() + u",
    "Function('a,b', 'c', 'return a + b + c')(1, 2, 3) + Function('return arguments.length')(1, 2)",
    "var f = Function('n', 'return n ? n * f(n - 1) : 1'); f(5)",
    "Function('eval(\"var q = 3\"); return q')() + typeof q",
    "eval('Function(\"return [1].concat([2]).join() + [3].join()\")()')",
    "Object.getPrototypeOf(Function('')) === Function.prototype && Function('') instanceof "
    "Function",
};

} // namespace

// Each program of the corpus, run with a budget it never reaches, computes with its checkpoints
// exactly what it computes without them, and the syntax check gives the same verdict.
TEST(ScriptCheckpointsCorpus, EveryProgramComputesWhatItComputesWithoutCheckpoints)
{
    const OvShortScriptBudget budget(1 << 30);
    std::vector<QString> programs;
    for (const char* program : kWritten)
        programs.push_back(expand(program));
    for (int i = 0; i < kGenerated; ++i)
        programs.push_back(ProgramWriter(kSeed + i, i % 2 == 0).program());
    int valid = 0;
    int checkedValid = 0;
    for (const QString& program : programs) {
        SCOPED_TRACE(shown(program));
        // The engine reads a text without its byte order marks, and the syntax check's older
        // parser, which refuses them, gets the text as the engine reads it.
        const QString read = QString(program).remove(QChar(0xFEFF));
        const auto verdict = QScriptEngine::checkSyntax(read).state();
        EXPECT_EQ(QScriptEngine::checkSyntax(ov_script_with_checkpoints(program)).state(), verdict);
        const Outcome plain = run_plain(read);
        EXPECT_EQ(run_checked(program), plain);
        valid += plain.value.rfind("SyntaxError", 0) != 0;
        checkedValid += verdict == QScriptSyntaxCheckResult::Valid;
    }
    // The corpus says something only while most of it runs.
    EXPECT_GT(valid, static_cast<int>(programs.size()) * 3 / 4);
    EXPECT_GT(checkedValid, kGenerated / 4);
}

TEST(ScriptCheckpointsCorpus, AByteOrderMarkInAFunctionIsDroppedAsTheEngineDropsIt)
{
    // Left in, the function compiled later from the text as it was crashed the engine.
    const OvShortScriptBudget budget(1 << 30);
    QScriptEngine engine;
    QScriptValue value;
    const QString program = expand("(function(){})();function f0(){return 1@FEFF}\nf0()");
    EXPECT_EQ(OvScriptBudget::evaluate(engine, program, &value), OvScriptBudget::Finished);
    EXPECT_EQ(value.toString(), QString("1"));
}

namespace {

constexpr int kRunawayBudgetMs = 2 * OvShortScriptBudget::kStepMs; // two checks past the start
constexpr int kGeneratedRunaways = 40;

// A fan of calls that no test's budget outlasts; were a checkpoint missing it would still end,
// after seconds.
#define OV_FAN(name) "function " name "(n){if(n>0){" name "(n-1);" name "(n-1);}} " name "(25);"

// Runaways made of calls alone, behind what the reading must get right.
const char* const kWrittenRunaways[] = {
    "var x = {} / 1; " OV_FAN("f") " var y = 1/1;",
    "var x = function(){} / 1; " OV_FAN("f") " var y = 1/1;",
    "var a = 1; var x = a++ / 2; " OV_FAN("f") " var y = 1/1;",
    "var a = 1; var x = a-- / 2; " OV_FAN("f") " var y = 1/1;",
    "var x = 1. / 2; " OV_FAN("f") " var y = 1/1;",
    "/[/](a){2}/.test('/aa'); " OV_FAN("f") " var y = /x/;",
    "// c@2028" OV_FAN("f"),
    "// c@2029" OV_FAN("f"),
    "<!-- c\n" OV_FAN("f"),
    "var x = 1;\n--> c\n" OV_FAN("f"),
    "var x = 1;\n--> /*\n" OV_FAN("f") " // */",
    "var x = 1; <!-- /*\n" OV_FAN("f") " // */",
    "// /*@2028" OV_FAN("f") " // */",
    "// /*@2029" OV_FAN("f") " // */",
    "var s = '/*\\\r\n'; " OV_FAN("f") " // */",
    "var r = /[/*]/; " OV_FAN("f") " // */",
    "var r = /[/]/g, s = '*/'; " OV_FAN("f"),
    "var a = 1, b = a++ / 2; var s = \"x/*\"; " OV_FAN("f") " // */",
    "var s = 'a\\\r\nb'; " OV_FAN("f") " var t = 'c';",
    "var s = \"a\\\r\nb\"; " OV_FAN("f") " var t = \"c\";",
    "var s = 'a\\@2028b'; " OV_FAN("f") " var t = 'c';",
    "@FEFFvar x@FEFF = {}@FEFF / 1; " OV_FAN("f") " var y = 1@FEFF/1;",
    "var x@00A0=@3000{}@2003/1; " OV_FAN("f") " var y = 1/1;",
    "function r() { return /}/; } " OV_FAN("f"),
    "if (1) {} /'/.test(\"'\"); " OV_FAN("f") " /'/;",
    "var g = Function(\"n){if(n>0){g(n-1);g(n-1);}//\", \"\"); g(40);",
    "var g = (function(){}).constructor(\"n){if(n>0){g(n-1);g(n-1);}//\", \"\"); g(40);",
    "var g = new Function(\"n /*\", \"*/){if(n>0){g(n-1);g(n-1);}//\"); g(40);",
    "eval('var x = {} / 1; " OV_FAN("g") "');",
    // the runaways of calls the budget's own tests stop
    "function a(n) { if (n > 0) { b(n - 1); b(n - 1); } }\n"
    "function b(n) { if (n > 0) { a(n - 1); a(n - 1); } }\na(40);",
    "function down(n, d) { return d > 0 ? down(n, d - 1) : fan(n); }\n"
    "function fan(n) { if (n > 0) { down(n - 1, 500); down(n - 1, 500); } }\nfan(40);",
    "function f(n) { try { if (n > 0) { f(n - 1); f(n - 1); } } catch (e) { f(n); } }\nf(40);",
    "function f(n) { try { } finally { if (n > 0) { f(n - 1); f(n - 1); } } }\nf(40);",
    "var o = { get x() { return this.m(30) + this.m(30); },\n"
    "          m: function (n) { return n > 0 ? this.m(n - 1) + this.m(n - 1) : 0; } };\no.x;",
    "var o = { set x(n) { if (n > 0) { this.x = n - 1; this.x = n - 1; } } }; o.x = 40;",
    "(function () { var h = 1; eval('h = function (n) { return n && h(n - 1) + h(n - 1); }');"
    " return h(40); })()",
    "var F = (function () {}).constructor; F('n', 'return n && arguments.callee(n - 1) +"
    " arguments.callee(n - 1)')(40);",
};

#undef OV_FAN

} // namespace

using ScriptCheckpointsRunaway = ScriptNodeFixture;

// Every runaway of the corpus, run as a script of an object, is stopped at the first check past
// its budget on the test's clock, and what it would have set afterwards stays unset.
TEST_F(ScriptCheckpointsRunaway, EveryRunawayIsStoppedWithinItsBudgetAndCommitsNothing)
{
    std::vector<QString> programs;
    for (const char* program : kWrittenRunaways)
        programs.push_back(expand(program));
    for (int i = 0; i < kGeneratedRunaways; ++i) {
        const std::uint32_t seed = kSeed + kGenerated + i;
        ProgramWriter counter(seed, i % 2 == 0);
        counter.program();
        if (counter.bodies() > 0)
            programs.push_back(ProgramWriter(seed, i % 2 == 0, i % counter.bodies()).program());
    }
    ASSERT_GT(programs.size(), std::size(kWrittenRunaways) + kGeneratedRunaways / 2);
    for (const QString& program : programs) {
        SCOPED_TRACE(shown(program));
        const OvShortScriptBudget budget(kRunawayBudgetMs);
        OvDBScript script("runaway", shown(program + "\nOvSet('out', 'went on')"), "");
        EXPECT_EQ(script.run(m_node), OvErrC_ok);
        EXPECT_EQ(script.get_error_text(), OvScriptBudget::kTimeLimitText);
        EXPECT_EQ(budget.readings(), kRunawayBudgetMs / OvShortScriptBudget::kStepMs + 1);
        EXPECT_EQ(m_node->find_variable(kScriptOut, false)->get_value(), "");
    }
}

} // namespace Orvalin
