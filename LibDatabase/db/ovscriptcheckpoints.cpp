#include "ovscriptcheckpoints.h"

#include "ovscriptregexpdepth.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>

namespace Orvalin {

namespace {
// The marks' names end in a part drawn anew in each process: a script cannot name what it
// cannot know, so in, hasOwnProperty and getOwnPropertyDescriptor find nothing by the names it
// can write.
QByteArray drawn_name(const char* stem)
{
    return stem +
           QByteArray::number(QRandomGenerator::system()->generate64(), 16)
               .rightJustified(16, '0') +
           "__";
}
const QByteArray kDirectEvalName = drawn_name("__ovDirectEval_");
const QByteArray kCheckName = drawn_name("__ovCheck_");
} // namespace

const char* const kOvScriptCheckpoint = "while (0);";
const char* const kOvScriptDirectEval = kDirectEvalName.constData();
const char* const kOvScriptCheck = kCheckName.constData();

namespace {
// After the name of a direct call of eval. The call eval() in it is never made: it keeps the
// engine laying out the function as one that calls eval, with its variables where the text run
// looks for them.
const QByteArray kDirectEvalCall = "[0 && eval() || \"" + kDirectEvalName + "\"]";
// Around a call, and before the condition or the step of a loop: a name of the global object
// would show among its properties, and one the script can declare would stop meaning it; every
// string has this one, which the script cannot change.
const QByteArray kCheckOpening = "\"\"." + kCheckName + "(";
const char* const kCheckClosing = ")";
const QByteArray kCheckFirst = "\"\"." + kCheckName + "(), ";
// Around the object of a for-in: its second argument asks for a listing of the names the budget
// can stop.
const QByteArray kForInOpening = "\"\"." + kCheckName + "((";
const char* const kForInClosing = "), 1)";
// Around the last argument of new Function(...): the engine names a syntax error of the texts by
// the line that argument ends on, which the call of the check, ending there too, tells the budget.
const QByteArray& kConstructionOpening = kForInOpening;
const char* const kConstructionClosing = "), 2)";
} // namespace

namespace {

// The engine drops every one before it reads a text, but a function holding one may later be
// compiled from the text as it was, which can crash the engine.
constexpr ushort kByteOrderMark = 0xFEFF;

bool is_line_terminator(ushort c)
{
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

bool is_white_space(ushort c)
{
    if (c < 0x80)
        return c == ' ' || c == '\t' || c == 0x0B || c == 0x0C;
    return QChar::category(c) == QChar::Separator_Space;
}

bool is_digit(ushort c)
{
    return c >= '0' && c <= '9';
}

bool is_hex_digit(ushort c)
{
    const ushort lower = c | 0x20;
    return is_digit(c) || (lower >= 'a' && lower <= 'f');
}

bool is_identifier_start(ushort c)
{
    if (c < 0x80) {
        const ushort lower = c | 0x20;
        return (lower >= 'a' && lower <= 'z') || c == '$' || c == '_';
    }
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

bool is_identifier_part(ushort c)
{
    if (is_identifier_start(c) || is_digit(c))
        return true;
    if (c < 0x80)
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

// What a word does to the reading. An identifier written with an escape is never a keyword.
enum class Role {
    Name,            // an identifier
    Value,           // this, null, true, false
    Function,        // function
    ConditionHead,   // if, with: their head is followed by a statement
    LoopHead,        // while, for: so is theirs, the body of a loop
    SwitchHead,      // switch
    CatchHead,       // catch
    Try,             // try
    Finally,         // finally
    StartsStatement, // else, do, debugger
    Restricted,      // return, throw: a line break after them ends the statement
    Jump,            // break, continue: restricted, and a label may follow
    StartsOperand,   // typeof, new, delete, void, case
    Infix,           // in, instanceof: they continue an expression across a line break
    Declares,        // var, const
    Default          // default
};

struct Keyword {
    QLatin1String word;
    Role role;
};

const Keyword kKeywords[] = {
    {QLatin1String("function"), Role::Function},
    {QLatin1String("if"), Role::ConditionHead},
    {QLatin1String("while"), Role::LoopHead},
    {QLatin1String("for"), Role::LoopHead},
    {QLatin1String("with"), Role::ConditionHead},
    {QLatin1String("switch"), Role::SwitchHead},
    {QLatin1String("catch"), Role::CatchHead},
    {QLatin1String("try"), Role::Try},
    {QLatin1String("finally"), Role::Finally},
    {QLatin1String("else"), Role::StartsStatement},
    {QLatin1String("do"), Role::StartsStatement},
    {QLatin1String("debugger"), Role::StartsStatement},
    {QLatin1String("return"), Role::Restricted},
    {QLatin1String("throw"), Role::Restricted},
    {QLatin1String("break"), Role::Jump},
    {QLatin1String("continue"), Role::Jump},
    {QLatin1String("typeof"), Role::StartsOperand},
    {QLatin1String("new"), Role::StartsOperand},
    {QLatin1String("delete"), Role::StartsOperand},
    {QLatin1String("void"), Role::StartsOperand},
    {QLatin1String("case"), Role::StartsOperand},
    {QLatin1String("in"), Role::Infix},
    {QLatin1String("instanceof"), Role::Infix},
    {QLatin1String("var"), Role::Declares},
    {QLatin1String("const"), Role::Declares},
    {QLatin1String("default"), Role::Default},
    {QLatin1String("this"), Role::Value},
    {QLatin1String("null"), Role::Value},
    {QLatin1String("true"), Role::Value},
    {QLatin1String("false"), Role::Value},
};

Role role_of(const QStringRef& word)
{
    for (const Keyword& keyword : kKeywords)
        if (word == keyword.word)
            return keyword.role;
    return Role::Name;
}

// A change to the text: the characters from start to end replaced by the text; a checkpoint
// replaces none. Of those made at one place, the one of the lower rank goes first: the closing of
// a wrap, then checkpoints, a check before a loop's condition, the openings of wraps and last a
// literal replaced. The two halves of a wrap have its number.
struct Edit {
    int start;
    int end;
    QLatin1String text;
    int rank = 0;
    int wrap = -1;
};

enum EditRank { kClosingRank = -1, kCheckpointRank = 0, kFirstRank, kOpeningRank, kReplacedRank };

// Reads a program as the engine's lexer and parser do, as far as telling where each function
// body and each catch and finally block begins needs it.
class Reader
{
public:
    // The text with no byte order mark in it.
    explicit Reader(const QString& code) : m_code(code) {}

    // Where an exception that a try or catch block lets through enters a block that handles it:
    // the offset of its first statement, and for a finally block where the last code of that
    // try or catch block begins, -1 for a catch block.
    struct Handler {
        int start;
        int rethrow;
    };
    const std::vector<Handler>& handlers() const { return m_handlers; }

    // The checkpoints, the checks and the literals refused, in the order of the text.
    std::vector<Edit> read()
    {
        push_level(Level{Kind::Top});
        while (m_pos < m_code.size()) {
            const ushort c = at(m_pos);
            if (is_line_terminator(c)) {
                skip_line_terminator();
                m_lineBreak = true;
                m_atLineStart = true;
            } else if (is_white_space(c)) {
                ++m_pos;
            } else if (c == '/' && at(m_pos + 1) == '/') {
                skip_line_comment();
            } else if (c == '/' && at(m_pos + 1) == '*') {
                // A block comment never counts as a line break here, whatever it holds.
                const int end = m_code.indexOf(QLatin1String("*/"), m_pos + 2);
                m_pos = end < 0 ? m_code.size() : end + 2;
                m_atLineStart = false;
            } else if (c == '<' && starts_with("<!--")) {
                skip_line_comment();
            } else if (c == '-' && m_atLineStart && starts_with("-->")) {
                skip_line_comment();
            } else {
                token(c);
                m_lineBreak = false;
                m_atLineStart = false;
            }
        }
        std::stable_sort(m_edits.begin(), m_edits.end(), [](const Edit& a, const Edit& b) {
            return a.start != b.start ? a.start < b.start : a.rank < b.rank;
        });
        return std::move(m_edits);
    }

private:
    // What may come next: a statement (where a slash starts a regular expression and a brace a
    // block), an operand (a regular expression, an object literal), or an operator after an
    // operand (a division).
    enum class Next { Statement, Operand, Operator };

    // Each open bracket, and what its closing one leads to.
    enum class Kind : std::uint8_t {
        Top,
        Block,         // also switch bodies and try blocks
        CheckedBlock,  // a catch or a finally block
        DeclBody,      // the body of a function declaration: a statement follows
        ExprBody,      // the body of a function expression, getter or setter: an operator follows
        Object,        // an object literal
        Paren,         // a parenthesised expression or the arguments of a call
        ConditionHead, // the head of if, with: a statement follows
        LoopHead,      // of while: the body of a loop follows
        ForHead,       // of for: so does it
        SwitchHead,
        CatchHead,
        DeclParams, // the parameters of a function declaration
        ExprParams, // of a function expression, getter or setter
        Bracket
    };

    // Of var and const, and of object literals.
    enum class Declaration : std::uint8_t { None, Name, AfterName, Initialiser };
    enum class Property : std::uint8_t { Name, Accessor, AfterName, Value };

    struct Level {
        explicit Level(Kind opened) : kind(opened), grouping(false), call(false) {}

        Kind kind;
        Declaration declaration = Declaration::None;
        Property property = Property::Name;
        bool grouping : 1;   // a parenthesis that groups an expression, not one after new
        bool call : 1;       // the arguments of a call, whose callee began at the chainStart below
        int lastCode = -1;   // where the last token that is code in the engine's sense began
        int chainStart = -1; // where the operand that a call or a member may continue began
    };

    // A text may open a level for each of its characters.
    static_assert(sizeof(Level) <= 3 * sizeof(int), "a level is kept small");

    // Of a level, the conditional operators waiting for their colon and the news its operand
    // began with that wait for their arguments: kept apart for the few levels where they are not
    // 0, so that a level stays small when a text opens one for each of its characters.
    struct Counts {
        size_t depth;
        int questions = 0;
        int chainNews = 0;
    };

    // Of a level whose code the engine's hooks mark off (a statement's own, or the head of a
    // loop, whose condition and step run again after the body): the last call ended that no
    // hook follows yet; of the head the part read (0 the first), where it began and whether it
    // calls anything; of a switch's body where the test of the case read now began.
    struct Owner {
        Kind kind;
        int partStart = -1;
        int pendingStart = -1;
        int pendingEnd = -1;
        int part = 0;
        bool partCalls = false;
        int caseStart = -1;
        int forIn = -1; // of a for-in's head, the number of the wrap around its object
    };

    static bool is_owner(Kind kind)
    {
        return kind == Kind::LoopHead || kind == Kind::ForHead ||
               (is_brace(kind) && kind != Kind::Object);
    }

    void push_level(const Level& opened)
    {
        m_levels.push_back(opened);
        if (is_owner(opened.kind))
            m_owners.push_back(Owner{opened.kind, m_pos});
    }

    void pop_level()
    {
        if (is_owner(level().kind))
            m_owners.pop_back();
        if (counts())
            m_counts.pop_back();
        m_levels.pop_back();
    }

    ushort at(int pos) const { return pos < m_code.size() ? m_code[pos].unicode() : 0; }
    bool starts_with(const char* text) const
    {
        return m_code.midRef(m_pos).startsWith(QLatin1String(text));
    }
    Level& level() { return m_levels.back(); }

    Counts* counts()
    {
        return !m_counts.empty() && m_counts.back().depth == m_levels.size() ? &m_counts.back()
                                                                             : nullptr;
    }
    Counts& made_counts()
    {
        if (!counts())
            m_counts.push_back(Counts{m_levels.size()});
        return m_counts.back();
    }
    int count(int Counts::*which)
    {
        const Counts* current = counts();
        return current ? current->*which : 0;
    }
    void set_count(int Counts::*which, int value)
    {
        if (value != 0 || counts())
            made_counts().*which = value;
    }

    // CR LF and LF CR are one line break.
    void skip_line_terminator()
    {
        const ushort c = at(m_pos);
        const ushort next = at(m_pos + 1);
        m_pos += (c == '\r' && next == '\n') || (c == '\n' && next == '\r') ? 2 : 1;
    }

    void skip_line_comment()
    {
        while (m_pos < m_code.size() && !is_line_terminator(at(m_pos)))
            ++m_pos;
    }

    bool unicode_escape_at(int pos) const
    {
        return at(pos) == '\\' && at(pos + 1) == 'u' && is_hex_digit(at(pos + 2)) &&
               is_hex_digit(at(pos + 3)) && is_hex_digit(at(pos + 4)) && is_hex_digit(at(pos + 5));
    }

    // A pass of a loop whose body is a block gives the engine no place to check (the reading of
    // its condition and of a for-in's next name included) unless the block's first statement
    // gives one. The engine gives none to an empty block, a block, a function declaration or
    // a declaration without a value; the first tokens after the brace tell which may start.
    void check_loop_body(ushort c)
    {
        bool checked = c == '}' || c == '{';
        if (is_identifier_start(c)) {
            const int end = word_end(m_pos);
            const Role role =
                unicode_escape_at(end) ? Role::Name : role_of(m_code.midRef(m_pos, end - m_pos));
            checked =
                role == Role::Function || (role == Role::Declares && !declares_with_value(end));
        }
        if (checked)
            m_edits.push_back(
                {m_loopBodyStart, m_loopBodyStart, QLatin1String(kOvScriptCheckpoint)});
    }

    int word_end(int pos) const
    {
        while (pos < m_code.size() && is_identifier_part(at(pos)))
            ++pos;
        return pos;
    }

    // After var or const: a plain name and an equals sign, with white space alone between.
    bool declares_with_value(int pos) const
    {
        while (is_white_space(at(pos)))
            ++pos;
        if (!is_identifier_start(at(pos)))
            return false;
        pos = word_end(pos);
        while (is_white_space(at(pos)))
            ++pos;
        return at(pos) == '=' && at(pos + 1) != '=';
    }

    // A direct call of eval is the name eval called: the engine runs the text in the caller's
    // scopes only then. It is marked for the eval put in place, which cannot tell the call's
    // form itself. Only white space and line breaks are looked across.
    bool called_next() const
    {
        int pos = m_pos;
        while (is_white_space(at(pos)) || is_line_terminator(at(pos)))
            ++pos;
        return at(pos) == '(';
    }

    // (eval)(...), the name alone in parentheses that group it, is a direct call too: the engine
    // reads an expression in them as if they were not there. The name began at start.
    bool called_through_parentheses(int start) const
    {
        size_t opened = 0;
        for (int pos = start - 1; pos >= 0; --pos) {
            const ushort c = at(pos);
            if (is_white_space(c) || is_line_terminator(c))
                continue;
            if (c != '(' || opened + 1 >= m_levels.size() ||
                !m_levels[m_levels.size() - 1 - opened].grouping)
                break;
            ++opened;
        }
        size_t closed = 0;
        int pos = m_pos;
        for (;; ++pos) {
            const ushort c = at(pos);
            if (c == ')' && closed < opened)
                ++closed;
            else if (!is_white_space(c) && !is_line_terminator(c))
                break;
        }
        return closed > 0 && at(pos) == '(';
    }

    // A statement ends where the engine inserts a semicolon.
    void end_statement()
    {
        level().declaration = Declaration::None;
        set_count(&Counts::questions, 0);
        m_next = Next::Statement;
        hooked();
    }

    // A built-in call gives the engine no hook: between two calls of a statement, with no
    // statement between them, a check goes in. The one after a call wraps it, where the operand
    // it ends began (a name, a literal, a parenthesis, new); the start of an operand is known
    // only until an operator follows.
    void begin_chain()
    {
        if (m_newChain) {
            m_newChain = false; // it began with new
        } else {
            level().chainStart = m_tokenStart;
            set_count(&Counts::chainNews, 0);
        }
    }

    Owner& owner() { return m_owners.back(); }

    // A statement begins: its event is a hook.
    void hooked() { owner().pendingStart = -1; }

    void call_ended(int start)
    {
        Owner& at = owner();
        if (at.pendingStart >= 0) {
            m_edits.push_back({at.pendingStart, at.pendingStart, QLatin1String(kCheckOpening),
                               kOpeningRank, m_wraps});
            m_edits.push_back({at.pendingEnd, at.pendingEnd, QLatin1String(kCheckClosing),
                               kClosingRank, m_wraps});
            ++m_wraps;
        }
        at.pendingStart = start;
        at.pendingEnd = m_pos;
        at.partCalls = true;
    }

    // A part of a loop's head ends: the condition of while, the test and the step of for run
    // again after the body, so one that calls something is checked first.
    void head_part_ended(Owner& head)
    {
        const bool repeats = head.kind == Kind::LoopHead || head.part > 0;
        if (repeats && head.partCalls)
            m_edits.push_back(
                {head.partStart, head.partStart, QLatin1String(kCheckFirst), kFirstRank});
        head.partCalls = false;
        head.pendingStart = -1;
    }

    // A token that starts an operand after a complete one and a line break begins a statement.
    void begin_operand()
    {
        if (m_next == Next::Operator && m_lineBreak)
            end_statement();
    }

    void token(ushort c)
    {
        // What the token before asked of this one holds for this token only.
        const Kind paren = m_paren;
        const Kind brace = m_brace;
        const bool afterDot = m_afterDot;
        const bool label = m_label;
        const bool loopBody = m_loopBody;
        const bool afterNew = m_afterNew;
        m_loopBody = false;
        m_afterNew = false;
        if (m_loopBodyStart >= 0) {
            check_loop_body(c);
            m_loopBodyStart = -1;
        }
        m_paren = Kind::Paren;
        m_brace = Kind::Top;
        m_afterDot = false;
        m_label = false;
        if (m_restricted) {
            m_restricted = false;
            if (m_lineBreak)
                end_statement();
        }
        const bool afterDeclaredName = level().declaration == Declaration::AfterName;
        if (afterDeclaredName)
            level().declaration = Declaration::None;
        const bool grouping = c == '(' && m_next != Next::Operator && !afterNew;

        const int start = m_pos;
        m_tokenStart = start;
        if (m_caseTest) {
            // The tests of a switch's cases run one after the other, with no statement between.
            m_caseTest = false;
            hooked();
            owner().caseStart = start;
            owner().partCalls = false;
        }
        if (is_identifier_start(c) || unicode_escape_at(m_pos)) {
            word(paren, afterDot, label, afterNew);
        } else if (is_digit(c) || (c == '.' && is_digit(at(m_pos + 1)))) {
            skip_number();
            literal();
        } else if (c == '"' || c == '\'') {
            skip_string(c);
            literal();
        } else {
            punctuator(c, paren, brace, loopBody, afterDeclaredName);
            if (grouping && level().kind == Kind::Paren)
                level().grouping = true;
        }
        // A brace or a semicolon is no code the engine runs; a closing brace passes on the last
        // code in its block.
        if (c != '{' && c != '}' && c != ';')
            level().lastCode = start;
    }

    void word(Kind paren, bool afterDot, bool label, bool afterNew)
    {
        const int start = m_pos;
        bool escaped = false;
        while (m_pos < m_code.size()) {
            if (is_identifier_part(at(m_pos))) {
                ++m_pos;
            } else if (unicode_escape_at(m_pos)) {
                escaped = true;
                m_pos += 6;
            } else {
                break;
            }
        }
        if (afterDot) {
            m_next = Next::Operator; // a property name
            return;
        }
        const QStringRef written = m_code.midRef(start, m_pos - start);
        const QString decoded = escaped ? decoded_name(written) : QString();
        const QStringRef name = escaped ? QStringRef(&decoded) : written;
        if (property_name(name == QLatin1String("get") || name == QLatin1String("set")))
            return;
        const Role role = escaped ? Role::Name : role_of(written);
        if (role != Role::Infix)
            begin_operand();
        if (role == Role::Name && !afterNew && name == QLatin1String("eval") &&
            (called_next() || called_through_parentheses(start)))
            m_edits.push_back({m_pos, m_pos, QLatin1String(kDirectEvalCall)});
        m_functionNew =
            role == Role::Name && afterNew && name == QLatin1String("Function") && called_next();
        if (role == Role::Name || role == Role::Value ||
            (role == Role::Function && m_next == Next::Operand)) {
            if (m_next != Next::Operator)
                begin_chain();
        } else if (role == Role::StartsOperand && written == QLatin1String("new")) {
            if (!m_newChain)
                level().chainStart = m_tokenStart;
            set_count(&Counts::chainNews, m_newChain ? count(&Counts::chainNews) + 1 : 1);
            m_newChain = true;
        } else {
            level().chainStart = -1;
            m_newChain = false;
        }
        if (role == Role::Name) {
            if (label && !m_lineBreak) {
                m_next = Next::Statement;
            } else if (level().declaration == Declaration::Name) {
                level().declaration = Declaration::AfterName;
                m_next = Next::Statement;
            } else if (paren == Kind::DeclParams || paren == Kind::ExprParams) {
                m_paren = paren; // the function's name
            } else {
                m_next = Next::Operator;
            }
            return;
        }
        switch (role) {
        case Role::Function:
            m_paren = m_next == Next::Operand ? Kind::ExprParams : Kind::DeclParams;
            break;
        case Role::ConditionHead:
        case Role::LoopHead:
        case Role::SwitchHead:
        case Role::CatchHead:
            m_paren = role == Role::ConditionHead ? Kind::ConditionHead
                      : role == Role::LoopHead
                          ? (written == QLatin1String("for") ? Kind::ForHead : Kind::LoopHead)
                      : role == Role::SwitchHead ? Kind::SwitchHead
                                                 : Kind::CatchHead;
            break;
        case Role::Try:
        case Role::Finally:
            m_brace = role == Role::Try ? Kind::Block : Kind::CheckedBlock;
            m_finally = role == Role::Finally;
            m_next = Next::Statement;
            break;
        case Role::StartsStatement:
            m_next = Next::Statement;
            hooked();
            break;
        case Role::Restricted:
            m_restricted = true;
            m_next = Next::Operand;
            break;
        case Role::Jump:
            m_restricted = true;
            m_label = true;
            m_next = Next::Statement;
            break;
        case Role::Infix:
            if (written == QLatin1String("in"))
                wrap_for_in_object();
            [[fallthrough]];
        case Role::StartsOperand:
            m_afterNew = written == QLatin1String("new");
            m_caseTest = written == QLatin1String("case");
            m_next = Next::Operand;
            break;
        case Role::Declares:
            level().declaration = Declaration::Name;
            m_next = Next::Operand;
            break;
        default: // Value, Default
            m_next = Next::Operator;
            break;
        }
    }

    // The first in of a for's head, at its own level and before any semicolon, begins the object
    // whose names the loop goes through: listed by the engine in one step, which no hook
    // interrupts, however many there are.
    void wrap_for_in_object()
    {
        Owner& head = owner();
        if (level().kind != Kind::ForHead || head.part > 0 || head.forIn >= 0)
            return;
        head.forIn = m_wraps++;
        m_edits.push_back({m_pos, m_pos, QLatin1String(kForInOpening), kOpeningRank, head.forIn});
    }

    // A name as written with escapes, as it reads.
    static QString decoded_name(const QStringRef& written)
    {
        QString name;
        for (int i = 0; i < written.size(); ++i) {
            if (written.at(i) == QLatin1Char('\\')) {
                name += QChar(written.mid(i + 2, 4).toUShort(nullptr, 16));
                i += 5;
            } else {
                name += written.at(i);
            }
        }
        return name;
    }

    // A name in an object literal where a property's name goes, and the name of a getter or a
    // setter after get or set; true when the token was one.
    bool property_name(bool accessorWord)
    {
        Level& object = level();
        if (object.kind != Kind::Object)
            return false;
        if (object.property == Property::Name) {
            object.property = accessorWord ? Property::Accessor : Property::AfterName;
            return true;
        }
        if (object.property == Property::Accessor) {
            object.property = Property::Value;
            m_paren = Kind::ExprParams;
            return true;
        }
        return false;
    }

    // A number or a string.
    void literal()
    {
        if (property_name(false))
            return;
        begin_operand();
        if (m_next != Next::Operator)
            begin_chain();
        m_next = Next::Operator;
    }

    void skip_number()
    {
        if (at(m_pos) == '0' && (at(m_pos + 1) | 0x20) == 'x') {
            m_pos += 2;
            while (is_hex_digit(at(m_pos)))
                ++m_pos;
            return;
        }
        while (is_digit(at(m_pos)))
            ++m_pos;
        if (at(m_pos) == '.') {
            ++m_pos;
            while (is_digit(at(m_pos)))
                ++m_pos;
        }
        if ((at(m_pos) | 0x20) == 'e') {
            ++m_pos;
            if (at(m_pos) == '+' || at(m_pos) == '-')
                ++m_pos;
            while (is_digit(at(m_pos)))
                ++m_pos;
        }
    }

    // An escaped line break continues the string; one not escaped ends it, as an error.
    void skip_string(ushort quote)
    {
        ++m_pos;
        while (m_pos < m_code.size()) {
            const ushort c = at(m_pos);
            if (c == quote) {
                ++m_pos;
                return;
            }
            if (is_line_terminator(c))
                return;
            ++m_pos;
            if (c == '\\' && m_pos < m_code.size()) {
                if (is_line_terminator(at(m_pos)))
                    skip_line_terminator();
                else
                    ++m_pos;
            }
        }
    }

    // The end of the regular expression whose first slash is at pos, flags included; -1 when
    // a line ends first. A slash inside a class does not end it.
    int regexp_end(int pos)
    {
        if (pos >= m_regexpsTo)
            read_regexp_ends(pos);
        while (m_regexpEnds[m_nextRegexp].slash < pos)
            ++m_nextRegexp;
        return m_regexpEnds[m_nextRegexp].end;
    }

    // Where a regular expression would end that began at each slash from pos to the line's end,
    // worked out backwards from there. A slash that turns out to be a division may be followed
    // by others on its line, each of which may begin one: read afresh from each, an unclosed
    // class would make the reading quadratic. The reader only moves forward, so the rest of one
    // line is all it ever needs at a time.
    void read_regexp_ends(int pos)
    {
        int to = pos;
        while (to < m_code.size() && !is_line_terminator(at(to)))
            ++to;
        m_regexpsTo = to;
        m_regexpEnds.clear();
        m_nextRegexp = 0;
        // Where one read on from the next position and the one after would end, outside a class
        // ([0]) and inside one ([1]).
        int next[2] = {-1, -1};
        int afterNext[2] = {-1, -1};
        int flagsEnd = to; // the first position after this one that is no part of a name
        for (int i = to - 1; i >= pos; --i) {
            const ushort c = at(i);
            if (c == '/')
                m_regexpEnds.push_back({i, next[0]});
            int here[2];
            for (int inClass = 0; inClass < 2; ++inClass) {
                if (c == '\\')
                    here[inClass] = i + 1 < to ? afterNext[inClass] : -1;
                else if (c == '/' && !inClass)
                    here[inClass] = flagsEnd;
                else if (c == '[' || c == ']')
                    here[inClass] = next[c == '['];
                else
                    here[inClass] = next[inClass];
            }
            std::copy(next, next + 2, afterNext);
            std::copy(here, here + 2, next);
            if (!is_identifier_part(c))
                flagsEnd = i;
        }
        std::reverse(m_regexpEnds.begin(), m_regexpEnds.end());
    }

    void punctuator(ushort c, Kind paren, Kind brace, bool loopBody, bool afterDeclaredName)
    {
        ++m_pos;
        // An operator ends the operand before it.
        if (c != '(' && c != ')' && c != '[' && c != ']' && c != '{' && c != '}' && c != '.') {
            level().chainStart = -1;
            m_newChain = false;
        }
        switch (c) {
        case '{':
            open_brace(brace, loopBody);
            break;
        case '}':
            close_brace();
            break;
        case '(':
            open_paren(paren);
            if (m_functionNew)
                m_constructions.push_back({m_levels.size(), m_pos});
            m_functionNew = false;
            break;
        case ')':
            construction_ended();
            close_paren();
            break;
        case '[':
            if (m_next != Next::Operator)
                begin_chain(); // an array
            push_level(Level{Kind::Bracket});
            m_next = Next::Operand;
            break;
        case ']':
            if (m_levels.size() > 1 && level().kind == Kind::Bracket)
                pop_level();
            m_next = Next::Operator;
            break;
        case ';':
            level().declaration = Declaration::None;
            set_count(&Counts::questions, 0);
            m_next = in_parentheses() ? Next::Operand : Next::Statement;
            if (level().kind == Kind::ForHead) {
                head_part_ended(owner());
                ++owner().part;
                owner().partStart = m_pos;
            } else if (!in_parentheses()) {
                hooked();
            }
            break;
        case ',':
            if (in_construction())
                m_constructions.back().lastStart = m_pos;
            if (level().kind == Kind::Object) {
                level().property = Property::Name;
                set_count(&Counts::questions, 0);
            } else if (afterDeclaredName || level().declaration == Declaration::Initialiser) {
                level().declaration = Declaration::Name;
            }
            m_next = Next::Operand;
            break;
        case '?':
            set_count(&Counts::questions, count(&Counts::questions) + 1);
            m_next = Next::Operand;
            break;
        case ':':
            colon();
            break;
        case '.':
            m_afterDot = true;
            m_next = Next::Operand;
            break;
        case '=':
            if (afterDeclaredName)
                level().declaration = Declaration::Initialiser;
            m_next = Next::Operand;
            break;
        case '+':
        case '-':
            if (at(m_pos) == c) {
                ++m_pos;
                increment();
            } else {
                m_next = Next::Operand;
            }
            break;
        case '!':
        case '~':
            begin_operand();
            m_next = Next::Operand;
            break;
        case '/':
            slash();
            break;
        default:
            m_next = Next::Operand;
            break;
        }
    }

    void open_paren(Kind paren)
    {
        Level opened{paren};
        if (paren == Kind::Paren && m_next == Next::Operator) {
            // The arguments of the innermost new waiting for them, or of a call. The engine
            // reports a construction, a built-in one too, as the entry into a function.
            if (count(&Counts::chainNews) > 0)
                set_count(&Counts::chainNews, count(&Counts::chainNews) - 1);
            else
                opened.call = true;
        } else if (paren == Kind::Paren) {
            begin_chain();
        }
        push_level(opened);
        m_next = Next::Operand;
    }

    void open_brace(Kind brace, bool loopBody)
    {
        if (loopBody)
            m_loopBodyStart = m_pos;
        Kind kind = brace;
        if (kind == Kind::Top) {
            begin_operand();
            kind = m_next == Next::Operand ? Kind::Object : Kind::Block;
        }
        if (kind == Kind::Object)
            begin_chain();
        else if (kind != Kind::ExprBody)
            hooked();
        if (kind == Kind::CheckedBlock || kind == Kind::DeclBody || kind == Kind::ExprBody)
            m_edits.push_back({m_pos, m_pos, QLatin1String(kOvScriptCheckpoint)});
        if (kind == Kind::CheckedBlock)
            m_handlers.push_back({m_pos, m_finally ? m_closedBlockCode : -1});
        m_finally = false;
        push_level(Level{kind});
        m_next = kind == Kind::Object ? Next::Operand : Next::Statement;
    }

    void close_brace()
    {
        Kind kind = Kind::Block;
        int lastCode = -1;
        while (m_levels.size() > 1) {
            kind = level().kind;
            lastCode = level().lastCode;
            pop_level();
            if (is_brace(kind))
                break;
        }
        if (kind != Kind::Object && kind != Kind::ExprBody)
            hooked();
        // The engine runs a function declared where it is declared, and reads an object literal
        // or a function expression as a whole.
        if (kind == Kind::Block || kind == Kind::CheckedBlock) {
            m_closedBlockCode = lastCode;
            if (lastCode >= 0)
                level().lastCode = lastCode;
        } else if (kind == Kind::Object || kind == Kind::ExprBody) {
            level().lastCode = m_pos - 1;
        }
        m_next = kind == Kind::Object || kind == Kind::ExprBody ? Next::Operator : Next::Statement;
    }

    // At the level of the innermost argument list of new Function, those of levels left
    // unclosed (in a text that is no program) forgotten.
    bool in_construction()
    {
        while (!m_constructions.empty() && m_constructions.back().depth > m_levels.size())
            m_constructions.pop_back();
        return !m_constructions.empty() && m_constructions.back().depth == m_levels.size();
    }

    // The closing parenthesis of new Function's arguments: a last one is wrapped, around every
    // other wrap that begins or ends with it.
    void construction_ended()
    {
        if (!in_construction())
            return;
        const int start = m_constructions.back().lastStart;
        m_constructions.pop_back();
        if (level().lastCode < start)
            return;
        m_edits.push_back({start, start, QLatin1String(kConstructionOpening), kFirstRank, m_wraps});
        m_edits.push_back(
            {m_pos - 1, m_pos - 1, QLatin1String(kConstructionClosing), kCheckpointRank, m_wraps});
        ++m_wraps;
    }

    void close_paren()
    {
        Kind kind = Kind::Paren;
        bool call = false;
        if (m_levels.size() > 1 && !is_brace(level().kind) && level().kind != Kind::Bracket) {
            kind = level().kind;
            call = level().call;
            if (kind == Kind::LoopHead || kind == Kind::ForHead)
                head_part_ended(owner());
            if (kind == Kind::ForHead && owner().forIn >= 0)
                m_edits.push_back({m_pos - 1, m_pos - 1, QLatin1String(kForInClosing), kClosingRank,
                                   owner().forIn});
            pop_level();
        }
        // A statement follows the head; the body of a function expression is no hook of the
        // expression it stands in.
        if (kind != Kind::Paren && kind != Kind::ExprParams)
            hooked();
        m_next = Next::Statement;
        switch (kind) {
        case Kind::SwitchHead:
            m_brace = Kind::Block;
            break;
        case Kind::CatchHead:
            m_brace = Kind::CheckedBlock;
            break;
        case Kind::DeclParams:
            m_brace = Kind::DeclBody;
            break;
        case Kind::ExprParams:
            m_brace = Kind::ExprBody;
            break;
        case Kind::ConditionHead:
            break;
        case Kind::LoopHead:
        case Kind::ForHead:
            m_loopBody = true;
            break;
        default:
            m_next = Next::Operator;
            // Nothing reads the callee's level while its arguments are open.
            if (call && level().chainStart >= 0)
                call_ended(level().chainStart);
            break;
        }
    }

    void colon()
    {
        Level& current = level();
        if (current.kind == Kind::Object &&
            (current.property == Property::AfterName || current.property == Property::Accessor)) {
            current.property = Property::Value;
            m_next = Next::Operand;
        } else if (count(&Counts::questions) > 0) {
            set_count(&Counts::questions, count(&Counts::questions) - 1);
            m_next = Next::Operand;
        } else {
            m_next = Next::Statement; // after a label, a case or a default
            Owner& at = owner();
            if (is_owner(current.kind) && at.caseStart >= 0) {
                if (at.partCalls)
                    m_edits.push_back(
                        {at.caseStart, at.caseStart, QLatin1String(kCheckFirst), kFirstRank});
                at.caseStart = -1;
                hooked(); // its statements follow
            }
        }
    }

    // ++ and -- are postfix after an operand on the same line, else prefix.
    void increment()
    {
        if (m_next == Next::Operator && !m_lineBreak)
            return;
        begin_operand();
        m_next = Next::Operand;
    }

    void slash()
    {
        if (m_next != Next::Operator) {
            const int end = regexp_end(m_pos - 1);
            // One that a line ends first is refused by the engine; read on as after a division.
            if (end >= 0) {
                begin_chain();
                refuse_if_too_deep(end);
                m_pos = end;
                m_next = Next::Operator;
                return;
            }
        }
        m_next = Next::Operand;
    }

    // A literal nested too deeply to compile, which ends at end, becomes the expression that
    // throws its error.
    void refuse_if_too_deep(int end)
    {
        int closing = end - 1;
        while (at(closing) != '/')
            --closing; // back over the flags
        if (ov_regexp_depth(m_code.midRef(m_pos, closing - m_pos)) > kOvScriptMaxRegExpDepth)
            m_edits.push_back(
                {m_pos - 1, end, QLatin1String(kOvScriptRegExpRefusal), kReplacedRank});
    }

    static bool is_brace(Kind kind)
    {
        return kind == Kind::Top || kind == Kind::Block || kind == Kind::CheckedBlock ||
               kind == Kind::DeclBody || kind == Kind::ExprBody || kind == Kind::Object;
    }

    bool in_parentheses() const { return !is_brace(m_levels.back().kind); }

    const QString& m_code;
    int m_pos = 0;
    std::vector<Level> m_levels;
    std::vector<Owner> m_owners;  // of the levels that are owners, the innermost last
    std::vector<Counts> m_counts; // of the levels whose counts are not all 0, the innermost last
    std::vector<Edit> m_edits;
    std::vector<Handler> m_handlers;
    int m_closedBlockCode = -1; // the last code of the block that closed last
    bool m_finally = false;     // the next checked block is a finally block
    Next m_next = Next::Statement;
    bool m_lineBreak = false;   // a line terminator since the token before
    bool m_atLineStart = true;  // nothing but white space since the line began
    bool m_afterDot = false;    // the token before was a dot: a property name follows
    bool m_label = false;       // after break or continue: a label may follow
    bool m_restricted = false;  // after return, throw, break, continue
    Kind m_paren = Kind::Paren; // what the next opening parenthesis opens
    Kind m_brace = Kind::Top;   // what the next opening brace opens; Top when the grammar decides
    bool m_loopBody = false;    // after the head of a loop: a block that follows is its body
    bool m_afterNew = false;    // after new: a call that follows constructs
    bool m_newChain = false;    // after new: the operand began with it
    bool m_caseTest = false;    // after case: its test begins
    int m_tokenStart = 0;       // where the token read now began
    int m_wraps = 0;            // the calls wrapped so far
    bool m_functionNew = false; // after new Function: its arguments follow
    // The argument lists of new Function open now, the innermost last: the number of levels
    // with the list's own, and where its last argument so far began.
    struct Construction {
        size_t depth;
        int lastStart;
    };
    std::vector<Construction> m_constructions;
    int m_loopBodyStart = -1; // just after the brace of a loop body, until the next token
    // Of each slash from where read_regexp_ends began to m_regexpsTo, a line's end, where a
    // regular expression it began would end; m_nextRegexp is the next one the reading can reach.
    struct RegexpEnd {
        int slash;
        int end;
    };
    std::vector<RegexpEnd> m_regexpEnds;
    size_t m_nextRegexp = 0;
    int m_regexpsTo = 0;
};

} // namespace

namespace {

// The text with the edits, which are in the order of the text, made.
QString edited(const QStringRef& text, const std::vector<Edit>& edits)
{
    int added = 0;
    for (const Edit& edit : edits)
        added += edit.text.size() - (edit.end - edit.start);
    QString out;
    out.reserve(text.size() + added);
    int copied = 0;
    for (const Edit& edit : edits) {
        out += text.mid(copied, edit.start - copied);
        out += edit.text;
        copied = edit.end;
    }
    out += text.mid(copied);
    return out;
}

QString without_byte_order_marks(const QString& text)
{
    return QString(text).remove(QChar(kByteOrderMark));
}

} // namespace

QString ov_script_with_checkpoints(const QString& program)
{
    const QString code = without_byte_order_marks(program);
    return edited(QStringRef(&code), Reader(code).read());
}

OvScriptWrittenText::OvScriptWrittenText(const QString& program, const QString& withCheckpoints)
    : m_code(without_byte_order_marks(program))
{
    const std::vector<Edit> edits = Reader(m_code).read();
    if (edited(QStringRef(&m_code), edits) != withCheckpoints) {
        m_code = QString();
        return;
    }
    int shift = 0;
    for (const Edit& edit : edits) {
        m_edits.push_back({edit.start, edit.end, edit.text.size(), edit.start + shift});
        shift += edit.text.size() - (edit.end - edit.start);
    }
}

int OvScriptWrittenText::written_at(int at, bool isEnd) const
{
    if (m_code.isNull())
        return -1;
    // The last edit whose text begins before the place, or at it for an end.
    auto after = std::upper_bound(
        m_edits.begin(), m_edits.end(), at, [isEnd](int place, const Change& edit) {
            return isEnd ? place <= edit.checkedStart : place < edit.checkedStart;
        });
    if (after == m_edits.begin())
        return at;
    const Change& edit = *(after - 1);
    const int checkedEnd = edit.checkedStart + edit.length;
    if (at < checkedEnd || (isEnd && at == checkedEnd))
        return isEnd ? edit.start : edit.end;
    return edit.end + (at - checkedEnd);
}

QString OvScriptWrittenText::part(int start, int end) const
{
    if (m_code.isNull() || start < 0 || end <= start)
        return QString();
    // Where the characters at start and end - 1 came from, -1 for one the reading put in.
    int from = -1;
    int to = -1;
    int shift = 0; // how much longer the text with checkpoints is before the edit
    const auto place = [&shift](int at, int editStart, int& placed) {
        if (placed < 0 && at < editStart + shift)
            placed = at - shift;
    };
    for (const Change& edit : m_edits) {
        place(start, edit.start, from);
        place(end - 1, edit.start, to);
        const int editEnd = edit.start + shift + edit.length; // in the text with checkpoints
        if ((from < 0 && start < editEnd) || (to < 0 && end - 1 < editEnd))
            return QString();
        if (from >= 0 && to >= 0)
            break;
        shift += edit.length - (edit.end - edit.start);
    }
    place(start, m_code.size(), from);
    place(end - 1, m_code.size(), to);
    return from < 0 || to < 0 || to >= m_code.size() ? QString() : m_code.mid(from, to + 1 - from);
}

std::vector<OvScriptHandlerLine> ov_script_handler_lines(const QString& program)
{
    const QString code = without_byte_order_marks(program);
    Reader reader(code);
    reader.read();
    // Where each line begins; a line break is one as the engine counts them.
    std::vector<int> lineStarts = {0};
    for (int pos = 0; pos < code.size();) {
        const ushort c = code[pos].unicode();
        const ushort next = pos + 1 < code.size() ? code[pos + 1].unicode() : 0;
        pos += (c == '\r' && next == '\n') || (c == '\n' && next == '\r') ? 2 : 1;
        if (is_line_terminator(c))
            lineStarts.push_back(pos);
    }
    const auto line_of = [&lineStarts](int offset) {
        return static_cast<int>(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) -
                                lineStarts.begin());
    };
    std::vector<OvScriptHandlerLine> lines;
    for (const auto& handler : reader.handlers())
        lines.push_back(
            {line_of(handler.start), handler.rethrow < 0 ? -1 : line_of(handler.rethrow)});
    return lines;
}

QStringList ov_script_function_with_checkpoints(const QStringList& arguments)
{
    // The program as the constructor builds it; with no argument the body is empty.
    QStringList texts;
    for (const QString& argument : arguments)
        texts << without_byte_order_marks(argument);
    if (texts.isEmpty())
        texts << QString();
    QString program = QStringLiteral("(function(");
    std::vector<int> starts;
    for (int i = 0; i < texts.size(); ++i) {
        if (i + 1 == texts.size())
            program += QLatin1String(") { ");
        else if (i > 0)
            program += QLatin1Char(',');
        starts.push_back(program.size());
        program += texts[i];
    }
    program += QLatin1String("\n})");
    const int outerBody = starts.back() - 1; // after the brace of the body the engine adds

    // The texts the engine adds hold no other brace: every other checkpoint follows a brace of
    // an argument. A check wrapped around a call that begins in them (only a text the engine
    // refuses makes one) is left out.
    std::vector<std::vector<Edit>> inserted(starts.size());
    const auto argument_at = [&starts](int offset) {
        return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                   starts.begin()) -
               1;
    };
    const auto in_argument = [&](int offset) {
        return offset >= starts.front() &&
               offset <= starts[argument_at(offset)] +
                             texts[static_cast<int>(argument_at(offset))].size();
    };
    const std::vector<Edit> edits = Reader(program).read();
    std::vector<int> outside; // the wraps left out
    for (const Edit& edit : edits) {
        if (edit.wrap >= 0 && !in_argument(edit.start))
            outside.push_back(edit.wrap);
    }
    bool outerChecked = false;
    for (const Edit& edit : edits) {
        if (edit.start == outerBody) {
            outerChecked = true;
            continue;
        }
        if (edit.start == edit.end &&
            (!in_argument(edit.start) ||
             (edit.wrap >= 0 && std::count(outside.begin(), outside.end(), edit.wrap) > 0)))
            continue;
        const size_t first = argument_at(edit.start);
        const size_t last = edit.start == edit.end ? first : argument_at(edit.end - 1);
        const int start = edit.start - starts[first];
        if (first == last) {
            inserted[first].push_back({start, edit.end - starts[first], edit.text});
            continue;
        }
        // A literal refused that spans arguments: what the engine puts between them goes into
        // a comment.
        inserted[first].push_back({start, start, edit.text});
        inserted[first].push_back(
            {start, static_cast<int>(texts[static_cast<int>(first)].size()), QLatin1String("/*")});
        for (size_t i = first + 1; i < last; ++i)
            inserted[i].push_back(
                {0, static_cast<int>(texts[static_cast<int>(i)].size()), QLatin1String("")});
        inserted[last].push_back({0, edit.end - starts[last], QLatin1String("*/")});
    }
    QStringList out;
    for (int i = 0; i < texts.size(); ++i)
        out << edited(QStringRef(&texts[i]), inserted[static_cast<size_t>(i)]);
    if (outerChecked)
        out.last().prepend(QLatin1String(kOvScriptCheckpoint));
    return out;
}

} // namespace Orvalin
