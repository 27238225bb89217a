/*
 * Shows help by running the toolkit's viewer as a child process and writing commands to its input.
 * A request is checked first, then the viewer is started unless it is already running, and last
 * the page is sent as one command line. The process object is kept between calls, so later pages
 * appear in the same viewer until close_viewer ends it. Each early exit of show_help answers
 * OvErrC_ok, so callers cannot tell that nothing was shown.
 */
#include "ovhelp.h"

#include "fileutils.h"
#include "ovapplication.h"
#include "ovdump.h"
#include "overrcodes.h"
#include "textutils.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <ostream>

namespace Orvalin {

namespace {

// The viewer gets this long to start, then a moment to open its remote-control channel.
constexpr int kViewerStartTimeoutMs = 30000;
constexpr unsigned long kViewerSettleMs = 1000;

// Tried in this order in each place searched; the first usable one wins.
const char* const kViewerNames[] = {"assistant", "Assistant", "assistant.exe"};

bool is_viewer(const QString& path)
{
    // The file test matters because a directory can carry the executable permission too.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable() && ov_file_exists(ov_from_qstring(path));
}

QString viewer_in(const QString& directory)
{
    for (const char* name : kViewerNames) {
        const QString path = directory + QLatin1Char('/') + QLatin1String(name);
        if (is_viewer(path))
            return path;
    }
    return QString();
}

// Relative entries of the search path would find a viewer in the working directory.
QString viewer_on_search_path()
{
    QStringList directories;
    const QString path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
    // An empty entry stands for the working directory, so it is dropped like the relative ones:
    // "/usr/bin::bin" leaves just "/usr/bin".
    for (const QString& entry : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QFileInfo(entry).isAbsolute())
            directories << entry;
    }
    // Given an empty list, findExecutable would search the system path itself and bring the
    // rejected entries back.
    if (directories.isEmpty())
        return QString();
    for (const char* name : kViewerNames) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name), directories);
        if (!found.isEmpty() && is_viewer(found))
            return found;
    }
    return QString();
}

// The program's own directory comes first, then the toolkit's, then the search path, so a viewer
// shipped beside the program is preferred.
QString find_viewer(const std::string& executable)
{
    QString viewer = viewer_in(ov_to_qstring(ov_file_directory(executable)));
    if (viewer.isEmpty())
        viewer = viewer_in(QLibraryInfo::location(QLibraryInfo::BinariesPath));
    if (viewer.isEmpty())
        viewer = viewer_on_search_path();
    return viewer;
}

// A line break or ";" would hand the viewer a further command.
bool is_plain_name(const std::string& text, const QRegularExpression& pattern)
{
    return pattern.match(ov_to_qstring(text)).hasMatch();
}

} // namespace

OvHelp::OvHelp() : m_process(new QProcess) {}

OvHelp::OvHelp(const OvHelp& /*other*/) : OvSingleton<OvHelp>(), m_process(new QProcess) {}

OvHelp& OvHelp::operator=(const OvHelp& /*other*/)
{
    return *this;
}

OvHelp::~OvHelp()
{
    delete m_process;
}

// Neither the prefix nor the process takes part: any two objects count as equal.
bool OvHelp::operator==(const OvHelp& /*other*/) const
{
    return true;
}

// A prefix that was set and a running viewer both survive a reset.
void OvHelp::reset() {}

std::ostream& OvHelp::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvHelp", out, indent);
    return dump.flush();
}

bool OvHelp::start_viewer(const std::string& executable)
{
    // Only beside the program, never in the working directory, which is whatever the user started
    // it from: a program path that is not absolute finds nothing.
    if (!QFileInfo(ov_to_qstring(executable)).isAbsolute())
        return false;
    const QString viewer = find_viewer(executable);
    // For "/opt/abc/abc.exe" the collection is "/opt/abc/abc.qhc".
    const std::string collection = ov_file_strip_extension(executable) + ".qhc";
    if (viewer.isEmpty() || !ov_file_exists(collection))
        return false;
    m_process->start(viewer,
                     QStringList{QStringLiteral("-collectionFile"), ov_to_qstring(collection),
                                 QStringLiteral("-enableRemoteControl")},
                     QIODevice::ReadWrite);
    m_process->waitForStarted(kViewerStartTimeoutMs);
    // Blocks the calling thread, so the first page takes at least a second; later pages skip this
    // while the viewer runs.
    QThread::msleep(kViewerSettleMs);
    return true;
}

int OvHelp::show_help(const std::string& page)
{
    // A page may contain "/" to reach a subdirectory; the prefix and the program name may not,
    // since they form the collection's namespace.
    static const QRegularExpression kPrefixPattern(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    static const QRegularExpression kPagePattern(QStringLiteral("^[A-Za-z0-9_./-]+$"));
    if (!OvApplication::has_instance())
        return OvErrC_ok;
    const std::string& executable = OvApplication::instance()->get_executable();
    const std::string program = ov_file_strip_extension(ov_file_name(executable));
    const std::string shown = page.empty() ? program + ".html" : page;
    // Dots and slashes are allowed in a page, so the pattern alone would accept "../x.html"; the
    // search for ".." refuses it.
    if (!is_plain_name(m_prefix, kPrefixPattern) || !is_plain_name(program, kPrefixPattern) ||
        !is_plain_name(shown, kPagePattern) || shown.find("..") != std::string::npos)
        return OvErrC_ok;
    // A viewer the user has closed is no longer running and is started again here.
    if (m_process->state() != QProcess::Running && !start_viewer(executable))
        return OvErrC_ok;
    // With prefix "orvalin", program "abc" and page "intro.html" this names the namespace
    // "orvalin.abc" and the path "doc/intro.html". The namespace must match the one built into the
    // collection, and the line break ends the command.
    const std::string command =
        "setSource qthelp://" + m_prefix + "." + program + "/doc/" + shown + "\n";
    m_process->write(command.data(), static_cast<qint64>(command.size()));
    return OvErrC_ok;
}

void OvHelp::close_viewer()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    // The end of its input tells the viewer to finish; the wait gives up after 30 seconds.
    m_process->closeWriteChannel();
    m_process->waitForFinished(kViewerStartTimeoutMs);
}

std::ostream& operator<<(std::ostream& out, const OvHelp& help)
{
    return help.dump(out, 0);
}

} // namespace Orvalin
