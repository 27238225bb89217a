#include "ovscriptbudget.h"
#include "ovscriptregexpdepth.h"
#include "ovtestchild.h"
#include "ovtestscriptbudget.h"

#include <QScriptEngine>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// A pattern of groups nested depth deep around one character.
QString nested(int depth)
{
    return QString("(").repeated(depth) + 'a' + QString(")").repeated(depth);
}

// The stack a script may have at the least: an eighth of the main thread's, on which scripts run.
constexpr rlim_t kSmallStack = 1 << 20;

// Lets the stack of this process's main thread grow to so much only.
void limit_stack(rlim_t bytes)
{
    const rlimit limit = {bytes, bytes};
    ::setrlimit(RLIMIT_STACK, &limit);
}

// What each program gives in an engine of its own run under the budget, the guards installed;
// in a child process, since a pattern the guards let through could end the program (then each
// answer is "ended"). One child for all: a fork copies no thread but the caller.
std::vector<std::string> guarded_values(const std::vector<QString>& programs,
                                        rlim_t stack = RLIM_INFINITY)
{
    constexpr char kSeparator = '\x1e';
    const std::string answer = ov_test_child_answer([&programs, stack] {
        limit_stack(stack);
        const OvShortScriptBudget budget(1 << 30);
        std::string answers;
        for (const QString& program : programs) {
            QScriptEngine engine;
            QScriptValue value;
            if (OvScriptBudget::evaluate(engine, program, &value) != OvScriptBudget::Finished)
                answers += "not finished";
            else
                answers += (engine.hasUncaughtException() ? "threw " : "") +
                           value.toString().toStdString();
            answers += kSeparator;
        }
        return answers;
    });
    std::vector<std::string> values;
    std::string::size_type from = 0;
    for (std::string::size_type end; (end = answer.find(kSeparator, from)) != std::string::npos;
         from = end + 1)
        values.push_back(answer.substr(from, end - from));
    if (values.size() != programs.size())
        values.assign(programs.size(), answer);
    return values;
}

std::string bare_value(const QString& program)
{
    QScriptEngine engine;
    const QScriptValue value = engine.evaluate(program);
    return (engine.hasUncaughtException() ? "threw " : "") + value.toString().toStdString();
}

} // namespace

TEST(ScriptRegExpDepth, IsTheDeepestNestingOfGroupsAsTheEngineReadsThem)
{
    // Whether the engine takes the pattern shows how it read each parenthesis: a group left open
    // is a pattern it refuses.
    struct Case {
        const char* pattern;
        int depth;
        bool valid;
    };
    const Case kCases[] = {
        {"", 0, true},
        {"a", 0, true},
        {"(a)", 1, true},
        {"((a))(b)", 2, true},
        {"(?:(?=(?!a)))|(b)", 3, true},
        {"\\((a)", 1, true},
        {"\\\\((a))", 2, true},
        {"[(]", 0, true},
        {"[\\](]", 0, true},
        {"[^(]", 0, true},
        {"[](a)", 1, true}, // an empty class, then a group
        {"[](", 1, false},
        {"[^](", 1, false},
        {"[[(]](a)", 1, true},
        {"(a))((b))", 2, false},
        {"(((", 3, false},
        {"[(((", 0, false}, // a class left open
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        const QString pattern = QString::fromLatin1(c.pattern);
        EXPECT_EQ(ov_regexp_depth(QStringRef(&pattern)), c.depth);
        QScriptEngine engine;
        engine.globalObject().setProperty("p", pattern);
        EXPECT_EQ(engine.evaluate("try { new RegExp(p); true } catch (e) { false }").toBool(),
                  c.valid);
    }
}

// Every way a script compiles a pattern, with one nested a step past the limit and with one deep
// enough to overflow the stack, is refused with a SyntaxError the script catches.
TEST(ScriptRegExpDepth, EveryRouteRefusesAPatternNestedTooDeeply)
{
    const char* const kRoutes[] = {
        "RegExp(deep)",
        "new RegExp(deep, 'g')",
        "new (/x/.constructor)(deep)",
        "new RegExp.prototype.constructor(deep)",
        "/a/.compile(deep)",
        "'a'.match(deep)",
        "'a'.search(deep)",
        "'a'.match({ toString: function () { return deep; } })",
        "String.prototype.search.call(5, deep)",
        // literals, in the program and in code made from text
        "LITERAL.test('a')",
        "(function () { return LITERAL; })()",
        "eval('LITERAL')",
        "eval('(function () { return LITERAL; })')()",
        "Function('return LITERAL')()",
        "new Function('x', 'return LITERALgi.test(x)')('a')",
    };
    const char* const kRefused = "SyntaxError: Regular expression nested too deeply";
    for (const int depth : {kOvScriptMaxRegExpDepth + 1, 30000}) {
        const QString deep = nested(depth);
        std::vector<QString> programs;
        for (const char* route : kRoutes)
            programs.push_back(
                QString("var deep = '%1'; try { %2; 'accepted' } catch (e) { e.name + ': ' + "
                        "e.message }")
                    .arg(deep, QString(route).replace("LITERAL", '/' + deep + '/')));
        const std::vector<std::string> values = guarded_values(programs);
        for (size_t i = 0; i < programs.size(); ++i) {
            SCOPED_TRACE(std::to_string(depth) + " " + kRoutes[i]);
            EXPECT_EQ(values[i], kRefused);
        }
    }
}

// With room to spare: they compile on a small stack, where a pattern a few times deeper ends the
// program.
TEST(ScriptRegExpDepth, PatternsAtTheLimitWorkAsTheEngineHasThem)
{
    const QString deeper = QString("new RegExp('%1')").arg(nested(3 * kOvScriptMaxRegExpDepth));
    EXPECT_EQ(ov_test_child_answer([&deeper] {
                  limit_stack(kSmallStack);
                  // The sanitizer's report of the overflow is no news.
                  ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
                  return bare_value(deeper);
              }),
              "ended");
    const QString atLimit = nested(kOvScriptMaxRegExpDepth);
    const char* const kPrograms[] = {
        "[RegExp(p).test('a'), new RegExp(p).exec('a').length, /b/.compile(p),"
        " 'xa'.match(p).index, 'xa'.search(p), LITERAL.test('a')].join()",
        "Function('return LITERALg.test(\"a\")')()",
        // split and replace take a text as it is, never as a pattern
        "var deep = new Array(30001).join('(');"
        " [('a' + deep + 'b').split(deep).join('|'), ('a' + deep).replace(deep, 'b')].join()",
    };
    std::vector<QString> texts;
    for (const char* program : kPrograms)
        texts.push_back(QString("var p = '%1'; ").arg(atLimit) +
                        QString(program).replace("LITERAL", '/' + atLimit + '/'));
    const std::vector<std::string> values = guarded_values(texts, kSmallStack);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(kPrograms[i]);
        EXPECT_EQ(values[i], bare_value(texts[i]));
    }
}

// What a script sees of the functions guarded is what the engine has.
TEST(ScriptRegExpDepth, GuardedFunctionsKeepTheEnginesNamesLengthsAndProperties)
{
    const char* const kPrograms[] = {
        "[RegExp.name, RegExp.length, RegExp.prototype.compile.name,"
        " RegExp.prototype.compile.length, String.prototype.match.name,"
        " String.prototype.match.length, String.prototype.search.name,"
        " String.prototype.search.length].join()",
        "String(RegExp) + String(String.prototype.match)",
        "[/x/ instanceof RegExp, new RegExp('a') instanceof RegExp, /x/.constructor === RegExp,"
        " RegExp.prototype.constructor === RegExp, RegExp('a', 'g').global,"
        " Object.getPrototypeOf(RegExp) === Function.prototype].join()",
        "var s = ''; for (var p in this) if (p === 'RegExp') s += p; s",
        "var s = ''; for (var p in RegExp) s += p + ','; s",
        "var s = ''; for (var p in String.prototype) s += p + ','; s",
        "var s = ''; for (var p in RegExp.prototype) s += p + ','; s",
        "var d = Object.getOwnPropertyDescriptor(this, 'RegExp');"
        " [d.writable, d.enumerable, d.configurable].join()",
        "var d = Object.getOwnPropertyDescriptor(String.prototype, 'match');"
        " [d.writable, d.enumerable, d.configurable].join()",
        "var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'compile');"
        " [d.writable, d.enumerable, d.configurable].join()",
        "var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'constructor');"
        " [d.writable, d.enumerable, d.configurable].join()",
        "var d = Object.getOwnPropertyDescriptor(RegExp, 'prototype');"
        " [d.writable, d.enumerable, d.configurable, d.value === /a/.constructor.prototype].join()",
        "RegExp.prototype = null; [typeof RegExp.prototype, delete RegExp.prototype].join()",
        "[String.prototype.match, String.prototype.search, RegExp.prototype.compile].map("
        "function (f) { return [f.hasOwnProperty('prototype'), Object.getOwnPropertyNames(f)"
        ".sort()].join(); }).join(';')",
        "var s = ''; [String.prototype.match, String.prototype.search, RegExp.prototype.compile]"
        ".forEach(function (F) { try { new F('a'); } catch (e) { s += e.name; } }); s",
        // the last match, read and written through the engine's own RegExp
        "/(a)(b)/.test('xab'); [RegExp.$1, RegExp.$2, RegExp.lastMatch, RegExp.leftContext,"
        " RegExp.input, RegExp['$&']].join()",
        "RegExp.input = 'zz'; [RegExp.input, /z/.exec()].join()",
        "RegExp.$1 = 'no'; /(c)/.exec('c'); RegExp.$1",
        // errors and the order in which arguments become texts
        "try { RegExp.prototype.compile.call({}, 'a') } catch (e) { e.name }",
        "try { new RegExp(/a/, 'g') } catch (e) { e.name }",
        "try { 'a'.match('(') } catch (e) { e.name }",
        "try { new RegExp('(') } catch (e) { e.name + e.message }",
        "var r = /a/g; [RegExp(r) === r, new RegExp(r) === r, new RegExp().source,"
        " RegExp(undefined).source].join()",
        "[String.prototype.match.call(5, '5'), new String('abc').match('b'), 'abc'.match(),"
        " 'a.c'.search('.'), 'abc'.search()].join()",
        "var o = ''; var t = { toString: function () { o += 't'; return 'abc'; } };"
        " var p = { toString: function () { o += 'p'; return 'b'; } };"
        " String.prototype.match.call(t, p); String.prototype.search.call(t, p); o",
        "try { 'a'.match({ toString: function () { throw 'thrown'; } }) } catch (e) { e }",
    };
    const std::vector<QString> programs(std::begin(kPrograms), std::end(kPrograms));
    const std::vector<std::string> values = guarded_values(programs);
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(kPrograms[i]);
        EXPECT_EQ(values[i], bare_value(programs[i]));
    }
}

} // namespace Orvalin
