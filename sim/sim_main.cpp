// tempesta-sim: the simulated unit as a program, for the demo, for scripts
// and for tests that want the unit in another process.
#include "sim_unit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace tempesta::sim;

namespace {

constexpr const char* kUsage = R"(Usage: tempesta-sim [options]

The simulated Encoder/Decoder unit. Serves the command protocol on TCP (and the
audio port beside it), on a serial pseudo-terminal and behind a simulated Hayes
modem on another pseudo-terminal, and with --board-ftp the network board's FTP
server. Prints one line per place it serves:
  tcp ADDRESS:PORT, audio ADDRESS:PORT, ftp 127.0.0.1:PORT, pty PATH, modem PATH
and runs until SIGTERM or SIGINT.

Where it serves:
  --address ADDR          TCP address (default 127.0.0.1)
  --port N                TCP command port (default 59911; 0 = any free port);
                          the audio port is N + 1 when free, else any port
  --no-tcp                do not listen on TCP
  --pty                   serve a serial pseudo-terminal (the unit's COM1)
  --modem-pty             serve a pseudo-terminal with a Hayes modem in front
  --link-dir DIR          make DIR/serial and DIR/modem links to the terminals

The unit:
  --generation G          current (default) or older
  --older-answers-packets an older unit that also answers the packet form
  --password-file FILE    accepted logon passwords, one per line (default 1234)
  --max-sessions N        session limit (default 4)
  --baud N                the rate COM1 runs at first: 9600 (default) or 38400
  --manual-mode           start in manual mode
  --time-zone N           time zone index (default 1)
  --clock SECONDS         unit clock in seconds since 2000-01-01 UTC (default: now)
  --app-version 0xV       application version word (default by generation)
  --netboard-version 0xV  network board version word (default 0x00030005)
  --no-netboard           no network board
  --refuse-logon-on L     logons on link L (tcp, serial, modem) give -11
  --refuse-command L:0xID command 0xID on link L gives -8
  --no-session-check      commands that change the unit need no session
  --section 0xID:FILE     answer query 0xID with the bytes of FILE
  --state-file FILE       the unit's configuration: read from FILE at start when
                          it exists (else the demo configuration), and FILE
                          rewritten (a temporary, then renamed) after every
                          command that changed it
  --empty-config          start with no configuration stored (the configuration
                          queries fail until it is programmed)
  --dial-result TEXT      what ATDT answers (default "CONNECT 57600";
                          also BUSY, NO CARRIER, NO DIALTONE)
  --guard-ms N            silence needed around "+++" (default 200)
  --log-seed FILE         the event log: a JSON list of entries
                          {"type": N, "time": SECONDS|"ISO-8601", "text": "...",
                           "record": "older-form record"} (default: a few days
                          of varied activity; [] for an empty log)
  --log-grow-seconds N    add a status entry to the log every N seconds
  --frame-log-records     packet-form log records come as SOH record ACK
  --cap-pending-ms N      a good CAP message is answered "not ready" (0) until N
                          ms after its first copy came, then taken (1); -1:
                          never taken (default 0: taken at once)
  --gpi-absent            no GPI board: the GPI board query fails

The boot loader (the application restarts into it on 0x00010001 or the legacy
BTLDR text; its reset, or a restart, starts the application again when the
application's image in flash has a valid head):
  --boot-generation N     its serial texts: 0 (E01.02 or earlier), 1 (V01.00 -
                          V01.03) or 2 (V02.00 or later, the default)
  --boot-baud N           the rate its serial line runs at (default 9600)
  --boot-version 0xV      its version word (default 0x00030002)
  --boot-version-text T   the version its version reply names (default "V"
                          major "." minor of the version word, "V3.02")
  --no-application        the flash holds no application: the unit starts in
                          its boot loader
  --no-boot-on-request    the application counts the request and stays

The network board's FTP server (on 127.0.0.1, a free port, the board's factory
account; needs /usr/bin/python3 with pyftpdlib). An upload the board can use -
"Tmps" then an image whose head has the tag "Tmps", or the image alone as
"image.bin" - is installed (the network board version changes), then the board
restarts: the TCP command port closes its connections and drops new ones:
  --board-ftp             serve it
  --board-install-ms N    from the end of an upload to its install (default 3000)
  --board-restart-ms N    how long the board's restart lasts (default 2000)

Faults (apply to every exchange, or to the scope chosen before them):
  --for-command 0xID      the knobs that follow apply to this command only
  --for-exchange N        ... to request number N only (1 = the first)
  --all                   ... to every exchange again
  --no-reply              no answer (the request is not carried out)
  --no-reply-command 0xID no answer to that command
  --garbage-before HEX    bytes sent before the answer
  --garbage-after HEX     bytes sent after the answer
  --wrong-sequence-first  a reply with another sequence first
  --split-bytes MS        the answer one byte at a time, MS apart
  --forced-status N       answer with status N (the request is not carried out)
  --drop-after N          drop the connection after N bytes of the answer
  --legacy-only           ignore packet-form requests
  --rate BYTES_PER_S      pace the link (3840 is about 38400 baud)

  --help                  this text

State file (JSON):
  {"generation": "current" | "older",
   "stores":  {"0x0005000D": "HEX", ...}   sections in the unit's form, by the
                                          query that answers them (0x0005000D
                                          system, 0x0005000C audio, 0x0005000E
                                          devices, 0x00050009 station messages,
                                          0x0005000F events, 0x00050010 counties,
                                          0x00050011 user accounts: 4-byte head
                                          and 32 slots of 128 bytes)
   "older":   {"0x0005000B": "HEX", ...}   older firmware's query replies; the
                                          indexed ones hold fixed-size records
                                          back to back: 0x00050008 EVTQRY 84
                                          bytes x 62, 0x00050009 SCOQRY 96 bytes
                                          per county, 0x00050013 TUSERQRY 72
                                          bytes per account; 0x000E0004 the older
                                          network settings reply
   "board":   {"0x000E000B": "HEX", ...}   the network board's copies by the query
                                          that reads them (without range head),
                                          0x000D0002 the board's IP address (12 bytes)
   "endMarkerPayload": "HEX",             the last end-of-configuration marker
   "counters": {"endMarker": n, "scte18Close": n, "flashStore": n, "userDefaults": n}}
)";

// Returns the exit code instead of calling exit, so callers write "return Fail(...)" and main's
// local objects are destroyed in the normal way. The default 2 marks a command line that can't be
// used; callers pass 1 when a file, a port or another resource fails.
int Fail(const std::string& message, int code = 2)
{
    std::fprintf(stderr, "tempesta-sim: %s\n", message.c_str());
    return code;
}

// Base 0 lets the prefix choose the base: "0x10" is 16, "16" is 16 and "010" is octal 8. Empty
// text, text that is no number and values beyond long long make stoll throw, and these come back
// as nullopt like other bad input.
std::optional<long long> Number(const std::string& text)
{
    try {
        // stoll stops quietly at the first character it can't use, so the length it consumed is
        // compared with the whole text. "96x" parses as 96 with used at 2 against a size of 3, and
        // is refused.
        size_t used = 0;
        const long long v = std::stoll(text, &used, 0);
        if (used != text.size())
            return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// Drops spaces and colons first, then reads the rest two digits at a time: "01:0A ff" becomes
// 010Aff and gives the three bytes 01, 0A, FF. Empty text is valid and gives no bytes; an odd
// digit count or a pair that isn't hexadecimal gives nullopt.
std::optional<std::vector<uint8_t>> HexBytes(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ':')
            digits.push_back(c);
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const QByteArray pair = QByteArray::fromStdString(digits.substr(i, 2));
        bool ok = false;
        const uint v = pair.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        out.push_back(uint8_t(v));
    }
    return out;
}

// The rates a serial line (and the pseudo-terminal) can be set to.
bool IsLineRate(long long n)
{
    for (const long long rate : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        if (n == rate)
            return true;
    return false;
}

// The match is exact and case-sensitive, so "TCP" is refused. --refuse-logon-on and
// --refuse-command both read their link names through here; a new link type needs its name added
// here and in the usage text.
std::optional<Link> LinkNamed(const std::string& name)
{
    if (name == "tcp")
        return Link::Tcp;
    if (name == "serial")
        return Link::Serial;
    if (name == "modem")
        return Link::Modem;
    return std::nullopt;
}

// Replaces DIR/name with a link to `target` in one step.
bool MakeLink(const QString& dir, const QString& name, const QString& target)
{
    // mkpath also creates missing parent folders and succeeds when the folder is already there.
    if (!QDir().mkpath(dir))
        return false;
    // The new link is built under a temporary name in the same folder, because rename can replace
    // a name in one step only within one file system. A leftover temporary from an interrupted run
    // is unlinked first, since symlink fails on an existing name; that unlink usually finds
    // nothing, so its result is ignored.
    const QByteArray link = QFile::encodeName(dir + '/' + name);
    const QByteArray temp = link + ".new";
    ::unlink(temp.constData());
    if (::symlink(QFile::encodeName(target).constData(), temp.constData()) != 0)
        return false;
    // rename swaps the old link for the new one atomically, so a program opening DIR/name meets
    // either the old target or the new one and no moment without a link.
    return ::rename(temp.constData(), link.constData()) == 0;
}

// The flush matters when stdout is a pipe or a file: output is then fully buffered, and a script
// waiting for the "tcp" or "pty" line would see nothing until the program ended.
void Say(const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

// Works in a fixed order: read all options into plain locals, build the unit from them, load its
// configuration and event log, open the places it serves, then run the event loop. Anything that
// needs the unit itself, such as section files or the dial result, is held in a local until the
// unit exists.
int main(int argc, char** argv)
{
    // The stop signals go to a descriptor the event loop watches, so the unit stops
    // between events rather than in the middle of one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocking comes before the application object and the unit, so threads started later inherit
    // the mask. A stop signal that arrives during setup stays pending for the descriptor opened
    // below; unblocked, its default action would end the process at once and leave the links
    // behind.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);

    Options options;
    // Fault knobs collect in two places: primary takes those with no scope, rules holds one entry
    // for each scope. current points at the entry being filled and may point into rules, so code
    // that grows the vector must set current again.
    Faults primary;
    std::vector<Faults> rules;
    Faults* current = &primary;
    // True when the next scope option has to open a new rule. It is false only between a scope
    // option and the first knob after it, which lets --for-command and --for-exchange join on one
    // rule.
    bool knobsSinceScope = true;
    QString address = QStringLiteral("127.0.0.1");
    long long port = 59911;
    bool tcp = true, pty = false, modemPty = false;
    QString linkDir;
    QString dialResult;
    // Only the names are kept during parsing; the files are read once the unit exists to receive
    // them. An unreadable file is therefore reported after every option has been checked.
    std::vector<std::pair<uint32_t, QString>> sectionFiles;
    QString logSeed;
    QString stateFile;
    bool emptyConfig = false;
    long long logGrowSeconds = 0;

    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop doesn't
        // read it as an option. The text is taken whatever it looks like, which is how "-1"
        // reaches --cap-pending-ms; with no argument left it returns false and i stays put.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        // Both bounds are inclusive, and out is written only on success. Callers choose bounds
        // that fit the field they fill, so the narrowing casts after this call lose nothing;
        // widening a range means checking its cast too.
        auto number = [&](long long& out, long long lo, long long hi) {
            std::string text;
            if (!value(text))
                return false;
            const auto n = Number(text);
            if (!n || *n < lo || *n > hi)
                return false;
            out = *n;
            return true;
        };
        // Fault options reach their rule through this call, because it also records that the rule
        // now has a knob. Writing through current alone would leave the flag false, and the next
        // scope option would then change this rule's conditions instead of starting another.
        auto knob = [&] {
            knobsSinceScope = true;
            return current;
        };
        // Opens a new rule or carries on with the one just opened. "--for-command 0x10
        // --for-exchange 2 --no-reply" makes one rule with both conditions, while "--for-command
        // 0x10 --no-reply --for-exchange 2 --split-bytes 5" makes two, since the knob in between
        // set the flag.
        auto scope = [&] {
            if (current == &primary || knobsSinceScope) {
                rules.emplace_back();
                // The vector may have moved its elements while growing, so the pointer is taken
                // afresh from the new last entry.
                current = &rules.back();
            }
            knobsSinceScope = false;
        };
        std::string text;
        long long n = 0;
        // Acts as soon as it is reached: options after it aren't looked at, but a bad option
        // before it has already ended the program with code 2.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--address") {
            // The text must be a literal address; a host name isn't looked up and leaves the
            // QHostAddress null.
            if (!value(text) || QHostAddress(QString::fromStdString(text)).isNull())
                return Fail("--address needs an IP address");
            address = QString::fromStdString(text);
        } else if (a == "--port") {
            if (!number(port, 0, 65535))
                return Fail("--port needs a number 0-65535");
        } else if (a == "--no-tcp") {
            tcp = false;
        } else if (a == "--pty") {
            pty = true;
        } else if (a == "--modem-pty") {
            modemPty = true;
        } else if (a == "--link-dir") {
            if (!value(text))
                return Fail("--link-dir needs a folder");
            linkDir = QString::fromStdString(text);
        } else if (a == "--generation") {
            if (!value(text) || (text != "current" && text != "older"))
                return Fail("--generation is current or older");
            options.generation = text == "current" ? Generation::Current : Generation::Older;
        } else if (a == "--older-answers-packets") {
            options.olderAnswersPackets = true;
        } else if (a == "--password-file") {
            if (!value(text))
                return Fail("--password-file needs a file");
            QFile file(QString::fromStdString(text));
            if (!file.open(QIODevice::ReadOnly))
                return Fail("cannot read " + text, 1);
            // The file replaces the default password rather than adding to it, and a second
            // --password-file replaces the first.
            options.passwords.clear();
            for (QByteArray line : file.readAll().split('\n')) {
                // Splitting at the line feed leaves the carriage return of a CRLF file on each
                // line, where it would become part of the password. Other characters, spaces
                // included, are kept, and blank lines are skipped.
                while (line.endsWith('\r'))
                    line.chop(1);
                if (!line.isEmpty())
                    options.passwords.push_back(line.toStdString());
            }
            // A file of nothing but blank lines would leave the unit with no logon password at
            // all, so it is refused here instead of showing up later as failed logons.
            if (options.passwords.empty())
                return Fail(text + " holds no password", 1);
        } else if (a == "--max-sessions") {
            if (!number(n, 0, 1000000))
                return Fail("--max-sessions needs a number");
            options.maxSessions = int(n);
        } else if (a == "--baud") {
            if (!number(n, 0, 1000000) || (n != 9600 && n != 38400))
                return Fail("--baud is 9600 or 38400");
            options.serialBaud = int(n);
        } else if (a == "--manual-mode") {
            options.manualMode = true;
        } else if (a == "--time-zone") {
            if (!number(n, 0, 16))
                return Fail("--time-zone needs 0-16");
            options.timeZone = uint8_t(n);
        } else if (a == "--clock") {
            if (!number(n, 1, 0xFFFFFFFFLL))
                return Fail("--clock needs seconds since 2000");
            options.clockSeconds = uint32_t(n);
        } else if (a == "--app-version") {
            if (!number(n, 1, 0xFFFFFFFFLL))
                return Fail("--app-version needs a version word");
            options.identity.applicationVersion = uint32_t(n);
        } else if (a == "--netboard-version") {
            if (!number(n, 0, 0xFFFFFFFFLL))
                return Fail("--netboard-version needs a version word");
            options.identity.networkBoardVersion = uint32_t(n);
        } else if (a == "--no-netboard") {
            // Zero stands for "no network board"; the check after the loop reads the same field to
            // turn down --board-ftp.
            options.identity.expansionBoard = 0;
        } else if (a == "--refuse-logon-on") {
            // A missing value and an unknown name both end as nullopt and share one message. The
            // conditional expression below picks one of the three flags itself, not a copy, and
            // clears it, so repeating the option refuses logons on several links.
            const auto link = value(text) ? LinkNamed(text) : std::nullopt;
            if (!link)
                return Fail("--refuse-logon-on needs tcp, serial or modem");
            (*link == Link::Tcp      ? options.tcpAllowed
             : *link == Link::Serial ? options.serialAllowed
                                     : options.modemAllowed) = false;
        } else if (a == "--refuse-command") {
            if (!value(text) || text.find(':') == std::string::npos)
                return Fail("--refuse-command needs LINK:0xID");
            // Split at the first colon: "serial:0x00010001" gives Link::Serial and command 65537.
            // Each use of the option adds another pair.
            const auto link = LinkNamed(text.substr(0, text.find(':')));
            const auto id = Number(text.substr(text.find(':') + 1));
            if (!link || !id || *id < 0 || *id > 0xFFFFFFFFLL)
                return Fail("--refuse-command needs LINK:0xID");
            options.refusedCommands.emplace_back(*link, uint32_t(*id));
        } else if (a == "--no-session-check") {
            options.requireSession = false;
        } else if (a == "--section") {
            if (!value(text) || text.find(':') == std::string::npos)
                return Fail("--section needs 0xID:FILE");
            // Only the first colon separates, so the path may hold more of them:
            // "0x0005000D:/tmp/a:b" names the file /tmp/a:b.
            const auto id = Number(text.substr(0, text.find(':')));
            if (!id || *id < 0 || *id > 0xFFFFFFFFLL)
                return Fail("--section needs 0xID:FILE");
            sectionFiles.emplace_back(uint32_t(*id), QString::fromStdString(text.substr(text.find(':') + 1)));
        } else if (a == "--state-file") {
            if (!value(text) || text.empty())
                return Fail("--state-file needs a file");
            stateFile = QString::fromStdString(text);
        } else if (a == "--empty-config") {
            emptyConfig = true;
        } else if (a == "--dial-result") {
            if (!value(text) || text.empty())
                return Fail("--dial-result needs a text");
            dialResult = QString::fromStdString(text);
        } else if (a == "--guard-ms") {
            if (!number(n, 0, 10000))
                return Fail("--guard-ms needs 0-10000");
            options.modemGuardMs = int(n);
        } else if (a == "--log-seed") {
            if (!value(text))
                return Fail("--log-seed needs a file");
            logSeed = QString::fromStdString(text);
        } else if (a == "--log-grow-seconds") {
            if (!number(logGrowSeconds, 1, 86400))
                return Fail("--log-grow-seconds needs 1-86400");
        } else if (a == "--frame-log-records") {
            options.frameLogRecords = true;
        } else if (a == "--cap-pending-ms") {
            if (!number(n, -1, 86400000))
                return Fail("--cap-pending-ms needs -1 to 86400000");
            options.capPendingMs = int(n);
        } else if (a == "--gpi-absent") {
            options.gpiPresent = false;
        } else if (a == "--boot-generation") {
            if (!number(n, 0, 2))
                return Fail("--boot-generation is 0, 1 or 2");
            options.bootLoaderGeneration = int(n);
        } else if (a == "--boot-baud") {
            // The range check only bounds the number; IsLineRate then holds it to rates a serial
            // line can be set to, so 9601 is refused.
            if (!number(n, 0, 1000000) || !IsLineRate(n))
                return Fail("--boot-baud is 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200");
            options.bootLoaderBaud = int(n);
        } else if (a == "--boot-version") {
            if (!number(n, 0, 0xFFFFFFFFLL))
                return Fail("--boot-version needs a version word");
            options.identity.bootLoaderVersion = uint32_t(n);
        } else if (a == "--boot-version-text") {
            if (!value(text) || text.empty())
                return Fail("--boot-version-text needs a text");
            options.bootLoaderVersionText = text;
        } else if (a == "--no-application") {
            options.applicationInFlash = false;
        } else if (a == "--no-boot-on-request") {
            options.enterBootLoaderOnRequest = false;
        } else if (a == "--board-ftp") {
            options.boardFtp = true;
        } else if (a == "--board-install-ms") {
            if (!number(n, 0, 3600000))
                return Fail("--board-install-ms needs 0-3600000");
            options.boardInstallMs = int(n);
        } else if (a == "--board-restart-ms") {
            if (!number(n, 0, 3600000))
                return Fail("--board-restart-ms needs 0-3600000");
            options.boardRestartMs = int(n);
        } else if (a == "--for-command") {
            const auto id = value(text) ? Number(text) : std::nullopt;
            if (!id || *id < 0 || *id > 0xFFFFFFFFLL)
                return Fail("--for-command needs a command id");
            // Two --for-command options in a row would otherwise share one rule, and the second id
            // would overwrite the first. Setting the flag makes scope() open a second rule. In
            // "--for-command 0x1 --for-command 0x2 --no-reply" the first rule stays without a knob
            // and only 0x2 goes unanswered.
            if (!knobsSinceScope && current != &primary && current->onlyCommand)
                knobsSinceScope = true;
            scope();
            current->onlyCommand = uint32_t(*id);
        } else if (a == "--for-exchange") {
            if (!number(n, 1, 0x7FFFFFFF))
                return Fail("--for-exchange needs a request number");
            // The same guard for request numbers. A rule that so far has just a command is left
            // open, so the number joins it.
            if (!knobsSinceScope && current != &primary && current->onlyExchange)
                knobsSinceScope = true;
            scope();
            current->onlyExchange = int(n);
        } else if (a == "--all") {
            // Knobs after this add to those given before the first scope, since both land in
            // primary.
            current = &primary;
            knobsSinceScope = true;
        } else if (a == "--no-reply") {
            knob()->noReply = true;
        } else if (a == "--no-reply-command") {
            const auto id = value(text) ? Number(text) : std::nullopt;
            if (!id || *id < 0 || *id > 0xFFFFFFFFLL)
                return Fail("--no-reply-command needs a command id");
            // This is a complete rule of its own. It leaves current and the flag alone, so an open
            // scope carries on around it: in "--for-command 0x1 --no-reply-command 0x2
            // --for-exchange 3" the number still joins the rule for 0x1.
            Faults rule;
            rule.onlyCommand = uint32_t(*id);
            rule.noReply = true;
            // `current` may point into `rules`: keep it valid across the growth.
            const ptrdiff_t at = current == &primary ? -1 : current - rules.data();
            rules.push_back(rule);
            // The position was saved as an index because the index survives a reallocation and the
            // pointer doesn't; -1 stands for primary, which lies outside the vector.
            current = at < 0 ? &primary : &rules[size_t(at)];
        } else if (a == "--garbage-before" || a == "--garbage-after") {
            const auto bytes = value(text) ? HexBytes(text) : std::nullopt;
            if (!bytes)
                return Fail(a + " needs hexadecimal bytes");
            // Only the chosen branch calls knob(). Bytes are appended, so "--garbage-before 01
            // --garbage-before 02" gives 01 02.
            auto& into = a == "--garbage-before" ? knob()->garbageBefore : knob()->garbageAfter;
            into.insert(into.end(), bytes->begin(), bytes->end());
        } else if (a == "--wrong-sequence-first") {
            knob()->wrongSequenceFirst = true;
        } else if (a == "--split-bytes") {
            if (!number(n, 0, 60000))
                return Fail("--split-bytes needs a delay in ms");
            // The split has its own switch, so a delay of 0 still counts as splitting. knob() has
            // already set the flag, so the delay can go through current directly.
            knob()->splitBytes = true;
            current->splitDelayMs = int(n);
        } else if (a == "--forced-status") {
            if (!number(n, INT32_MIN, INT32_MAX))
                return Fail("--forced-status needs a status");
            knob()->forcedStatus = int32_t(n);
        } else if (a == "--drop-after") {
            if (!number(n, 0, 1LL << 40))
                return Fail("--drop-after needs a byte count");
            knob()->dropAfterBytes = n;
        } else if (a == "--legacy-only") {
            knob()->legacyOnly = true;
        } else if (a == "--rate") {
            if (!number(n, 0, 100000000))
                return Fail("--rate needs bytes per second");
            knob()->bytesPerSecond = int(n);
        } else {
            return Fail("unknown option " + a + " (see --help)");
        }
    }
    // Checks that involve two options wait until the loop is done, so the order on the command
    // line doesn't matter.
    if (!tcp && !pty && !modemPty)
        return Fail("nothing to serve: --no-tcp without --pty or --modem-pty");
    if (options.boardFtp && options.identity.expansionBoard == 0)
        return Fail("--board-ftp needs the network board (drop --no-netboard)");

    // The FTP server is started below, where a failure can name its reason.
    const bool boardFtp = options.boardFtp;
    // Has to be cleared before the unit is built, because the unit starts the server itself when
    // it finds this set.
    options.boardFtp = false;
    SimUnit unit(options);
    // The unscoped knobs and the scoped rules go in side by side. All matching rules apply, so a
    // scoped rule adds to the unscoped knobs instead of replacing them.
    unit.faults() = primary;
    unit.faultRules() = rules;
    if (!dialResult.isEmpty())
        unit.setDialResult(dialResult);
    QString why;
    // An existing state file wins, even over --empty-config. Without one the demo configuration is
    // loaded, unless --empty-config asks for the store to stay as constructed.
    if (!stateFile.isEmpty() && QFileInfo::exists(stateFile)) {
        if (!unit.loadState(stateFile, &why))
            return Fail(stateFile.toStdString() + ": " + why.toStdString(), 1);
    } else if (!emptyConfig && !unit.loadDefaultConfiguration(&why)) {
        return Fail("the built-in configuration: " + why.toStdString(), 1);
    }
    if (!stateFile.isEmpty()) {
        // A unit started without the file writes what it starts with at once.
        if (!QFileInfo::exists(stateFile) && !unit.saveState(stateFile, &why))
            return Fail("cannot write " + stateFile.toStdString() + ": " + why.toStdString(), 1);
        // Automatic saving starts after the load and the first write, so a load that fails can't
        // lead to the file being rewritten. The first write also shows at start, with exit code 1,
        // that the path can be written.
        unit.setAutoSaveState(stateFile);
    }
    for (const auto& [id, path] : sectionFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Fail("cannot read " + path.toStdString(), 1);
        const QByteArray bytes = file.readAll();
        // These entries answer their queries ahead of the configuration store, so they override
        // what was loaded above. When an id is given twice the later file wins, and an empty file
        // still makes an entry, with no bytes.
        unit.sections()[id] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    if (logSeed.isEmpty()) {
        // The demo entries are built from the unit's clock, not the computer's, so they follow
        // --clock.
        unit.eventLog().entries() = DemoEventLog(unit.clockSeconds());
    } else {
        QFile file(logSeed);
        if (!file.open(QIODevice::ReadOnly))
            return Fail("cannot read " + logSeed.toStdString(), 1);
        QString why;
        const auto seed = ParseLogSeed(file.readAll(), &why);
        // Tests whether parsing failed, not whether the list is empty: a seed of [] passes and
        // gives an empty log.
        if (!seed)
            return Fail(logSeed.toStdString() + ": " + why.toStdString(), 1);
        unit.eventLog().entries() = *seed;
    }
    // Declared outside the block so that it lives as long as the event loop; inside, it would be
    // destroyed before it could fire. It comes after unit, so it is destroyed first and its
    // handler can't meet a dead unit.
    QTimer grow;
    if (logGrowSeconds > 0) {
        QObject::connect(&grow, &QTimer::timeout, &app, [&unit] {
            const uint32_t now = unit.clockSeconds();
            unit.eventLog().entries().push_back(PeriodicStatusEntry(now));
        });
        // The option's upper limit of 86400 seconds gives 86,400,000 ms, which fits the int that
        // start() takes.
        grow.start(int(logGrowSeconds * 1000));
    }

    // Must watch the same set that was blocked above, as a signal left unblocked would be
    // delivered in the ordinary way. The non-blocking flag is what lets the read loop below end,
    // and close-on-exec keeps the descriptor out of programs this process starts.
    const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0)
        return Fail("cannot watch for signalFd", 1);
    QSocketNotifier stop(signalFd, QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [signalFd] {
        signalfd_siginfo info;
        // Reads until nothing is pending. With SIGTERM and SIGINT both waiting, two reads succeed
        // and the third returns -1, which ends the loop; on a blocking descriptor that third read
        // would hang the event loop.
        while (::read(signalFd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        QCoreApplication::quit();
    });

    if (tcp) {
        if (!unit.listenTcp(QHostAddress(address), quint16(port)))
            return Fail("cannot listen on " + address.toStdString() + ":" + std::to_string(port), 1);
        // The port is read back from the unit because a requested port of 0 means any free one.
        Say(QStringLiteral("tcp %1:%2").arg(address).arg(unit.tcpPort()));
        // An audio port of 0 means there is none to announce, so no line is printed for it.
        if (unit.audioPort())
            Say(QStringLiteral("audio %1:%2").arg(address).arg(unit.audioPort()));
    }
    if (boardFtp) {
        if (!unit.startBoardFtp(&why))
            return Fail("cannot start the network board's FTP server: " + why.toStdString(), 1);
        Say(QStringLiteral("ftp 127.0.0.1:%1").arg(unit.boardFtpPort()));
    }
    // Remembers the links made by this run, so that just these are removed at the end.
    std::vector<QString> links;
    // An empty path is how the unit reports that it couldn't open a terminal. The link is made
    // before the line is printed, so a script that has read the line can open the link at once.
    auto serve = [&](const QString& path, const char* kind, const char* linkName) {
        if (path.isEmpty())
            return false;
        if (!linkDir.isEmpty()) {
            if (!MakeLink(linkDir, QLatin1String(linkName), path))
                return false;
            links.push_back(linkDir + '/' + QLatin1String(linkName));
        }
        Say(QStringLiteral("%1 %2").arg(QLatin1String(kind), path));
        return true;
    };
    // The short-circuit keeps the terminal from being opened unless it was asked for. The printed
    // kind is "pty", but the link is called "serial".
    if (pty && !serve(unit.openSerialPty(), "pty", "serial"))
        return Fail("cannot make the serial pseudo-terminal", 1);
    if (modemPty && !serve(unit.openModemPty(), "modem", "modem"))
        return Fail("cannot make the modem pseudo-terminal", 1);

    const int code = app.exec();
    // Runs after the stop signal has ended the loop. Removing a link leaves its target alone, and
    // the folder stays even if this run created it.
    for (const QString& link : links)
        QFile::remove(link);
    ::close(signalFd);
    return code;
}
