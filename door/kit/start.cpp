// Kit start-up: the command line, the drop file, the caller's line and the signals.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "common/console.hpp"
#include "common/errors.hpp"
#include "common/text.hpp"
#include "door/kit/kit.hpp"

namespace mx::kit {

namespace {

// Runs in signal context, so it must stay limited to what NoteHangup does: set an atomic flag,
// write one byte to a non-blocking pipe and put errno back. Logging, allocating or restoring the
// terminal here could deadlock or corrupt state that the interrupted code was using.
void OnHangup(int) {
    NoteHangup();
}

void InstallSignals() {
    // The wake pipe has to exist before the handler can run. A hang-up that arrived earlier would
    // set the flag but leave no byte to poll, and a Read about to enter poll could sleep out its
    // whole wait.
    PrepareHangupWake();
    // a gone caller shows as EPIPE on write, not as a killed process
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = OnHangup;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a waiting poll() returns at once
    sigaction(SIGHUP, &sa, nullptr);
}

// Turns an option's text into a number from low to high, both included, or throws with the
// command-line status. A null value means the option came last with nothing after it. Digits alone
// are accepted, so "-5", "+5" and "5x" are refused before any conversion.
int ReadCount(const std::string& option, const char* value, int low, int high) {
    if (value == nullptr) throw KitError("ERROR: " + option + " needs a number", kExitCommandLine);
    const std::string t = mx::Trim(value);
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos)
        throw KitError("ERROR: " + option + " needs a number, not \"" + mx::Printable(t) + "\"",
                       kExitCommandLine);
    // A number too long for long comes back as LONG_MAX, which is above high where long is wider
    // than int, so the range check refuses it. The check also makes the later cast to int
    // lossless.
    const long n = std::strtol(t.c_str(), nullptr, 10);
    if (n < low || n > high)
        throw KitError("ERROR: " + option + " must lie between " + std::to_string(low) + " and " +
                           std::to_string(high),
                       kExitCommandLine);
    return static_cast<int>(n);
}

// The caller's line the caller names; the local console beside a socket caller gets
// the status line.
std::unique_ptr<Line> OpenLine(const CallerInfo& caller, KitOptions& kit_options,
                               bool console_utf8) {
    // The local and stdio cases use the same two descriptors and differ in translation: the local
    // console gets UTF-8 when its locale asks for it, while a stdio caller gets the bytes
    // unchanged.
    switch (caller.line) {
        case LineKind::kLocal:
            return MakeStdioLine(STDIN_FILENO, STDOUT_FILENO, console_utf8);
        case LineKind::kStdio:
            return MakeStdioLine(STDIN_FILENO, STDOUT_FILENO, false);
        case LineKind::kSocket:
            if (isatty(STDOUT_FILENO)) {  // the sysop's console beside the caller
                kit_options.status_line = true;
                kit_options.status_fd = STDOUT_FILENO;
                kit_options.status_utf8 = console_utf8;
            }
            // Stdin is read as the sysop's keyboard when it is a terminal. Otherwise -1 makes poll
            // skip that slot, so a redirected stdin cannot feed keys into the caller's session.
            return MakeSocketLine(caller.socket_fd, isatty(STDIN_FILENO) ? STDIN_FILENO : -1,
                                  console_utf8);
    }

    return nullptr;
}

// Indexed by the numeric value of LineKind in LogStartUp, so the order must follow the
// enumerators, and a new kind needs a name here too.
const char* kLineNames[] = {"local console", "stdin/stdout", "socket"};

// A drop file that names a handle which is no open socket: the caller is taken to be on
// stdin/stdout, with a warning for the log.
void FallBackFromDeadSocket(CallerInfo& caller) {
    if (caller.line != LineKind::kSocket || IsSocket(caller.socket_fd)) return;
    caller.warnings.push_back("handle " + std::to_string(caller.socket_fd) +
                              " is not an open socket; using stdin/stdout");
    caller.line = LineKind::kStdio;
}

// --debug: every field of the drop file and what the kit made of them, in the kit's log.
void LogStartUp(KitLog& log, const KitOptions& kit_options, const std::string& drop_file,
                const CallerInfo& caller) {
    log.Write("start: " + kit_options.program + ", drop file " +
              (drop_file.empty() ? std::string("none (local)") : drop_file) + ", kind " +
              caller.kind);
    for (const auto& [name, value] : caller.fields) log.Write("  " + name + " = \"" + value + "\"");
    std::string summary = "caller \"" + caller.caller_name + "\", graphics " +
                          std::to_string(caller.graphics_mode) + ", " +
                          std::to_string(caller.minutes_left) + " minutes, node " +
                          std::to_string(caller.node) + ", line ";
    summary += kLineNames[static_cast<int>(caller.line)];
    if (caller.line == LineKind::kSocket)
        summary.append(1, ' ').append(std::to_string(caller.socket_fd));
    summary.append(", charset ").append(CharsetName(kit_options.charset));
    log.Write(summary);
}

}  // namespace

// The defaults and choices in this text are typed by hand and must be kept in step with the
// parser. It must also end in a newline, because StartKit drops the last character.
std::string KitOptionHelp() {
    return "  DROPFILE          the drop file the BBS wrote (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF,\n"
           "                    CHAIN.TXT, CALLINFO.BBS, SFDOORS.DAT, PCBOARD.SYS, DOBBS.BAT),\n"
           "                    or the directory that holds it; any case\n"
           "  /LOCAL            run on the local console (also with no argument)\n"
           "  --node N          the node number (instead of the drop file's)\n"
           "  --inactivity MIN  minutes without a key before the caller is sent back\n"
           "                    (default 5, 0 = never)\n"
           "  --charset SET     the caller's terminal: cp437 (BBS terminal programs, the\n"
           "                    default), utf8 (a UTF-8 terminal, ssh) or auto (asks the\n"
           "                    terminal at start, cp437 when it does not answer)\n"
           "  --debug           write every drop-file field to the kit's log\n"
           "  --help            this text\n"
           "  --version         the program's version\n"
           "Exit status: 0 when the caller left (or hung up), 1 when the program could not\n"
           "go on (the reason on stderr and in the kit's log), 2 for a command line it does\n"
           "not understand (it then does nothing), 3 after the inactivity time-out, 4 when\n"
           "the caller's time ran out.\n";
}

// Reads the arguments from left to right and throws at the first one it cannot use, so "--bogus
// --help" reports the unknown option. When an option is repeated the last value wins, but a second
// drop file path is an error.
CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string upper = mx::Upper(arg);
        // Finds the value in either form. For "--node=5" it returns a pointer just past the "=",
        // to "5"; for "--node 5" it steps i on to the next argument, so it may be called just once
        // per option. "--node=" yields an empty text, which ReadCount refuses.
        auto value = [&](const std::string& name) -> const char* {
            if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0)
                return argv[i] + name.size() + 1;
            return i + 1 < argc ? argv[++i] : nullptr;
        };
        // Matches the bare name or the name followed by "=", so "--nodes" is not taken for
        // "--node" and ends as an unknown option.
        auto is = [&](const std::string& name) {
            return arg == name || arg.rfind(name + "=", 0) == 0;
        };
        if (upper == "/LOCAL" || upper == "-LOCAL" || upper == "--LOCAL") {
            cl.local = true;
        } else if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "/?") {
            cl.help = true;
        } else if (arg == "--version") {
            cl.version = true;
        } else if (arg == "--debug") {
            cl.debug = true;
        } else if (is("--node")) {
            // The lower bound of 1 lets StartKit treat a node above 0 as one given on the command
            // line.
            cl.node = ReadCount("--node", value("--node"), 1, 9999);
        } else if (is("--inactivity")) {
            cl.inactivity =
                std::chrono::minutes(ReadCount("--inactivity", value("--inactivity"), 0, 1440));
        } else if (is("--charset")) {
            const char* name = value("--charset");
            if (name == nullptr)
                throw KitError("ERROR: --charset needs cp437, utf8 or auto", kExitCommandLine);
            const std::optional<Charset> charset = CharsetNamed(mx::Trim(name));
            if (!charset)
                throw KitError("ERROR: --charset must be cp437, utf8 or auto, not \"" +
                                   mx::Printable(name) + "\"",
                               kExitCommandLine);
            cl.charset = *charset;
        } else if (arg.rfind("--", 0) == 0) {
            // Two dashes mark an unknown option; a single slash cannot, since an absolute drop
            // file path starts with one.
            throw KitError("ERROR: unknown option " + mx::Printable(arg) + " (see --help)",
                           kExitCommandLine);
        } else if (cl.drop_path.empty()) {
            cl.drop_path = arg;
        } else {
            throw KitError("ERROR: unexpected argument " + mx::Printable(arg) + " (see --help)",
                           kExitCommandLine);
        }
    }
    if (cl.drop_path.empty()) cl.local = true;
    return cl;
}

// Brings the session up in a fixed order: arguments, log, drop file, signals, line, kit. The
// failures it handles leave as KitError, whose status main returns as the exit status.
std::unique_ptr<Kit> StartKit(int argc, char** argv, const StartOptions& options) {
    const CommandLine cl = ParseCommandLine(argc, argv);
    if (cl.help) {
        std::string help =
            "Usage: " + options.program + " [DROPFILE | /LOCAL] [options]\n" + KitOptionHelp();
        help.pop_back();  // main ends the text
        // Status 0 makes this a normal ending: main prints the text on stdout and exits with 0. It
        // is thrown before the log object is made.
        throw KitError(help, 0);
    }
    if (cl.version) throw KitError(options.program + " " + options.version, 0);

    auto log = std::make_shared<KitLog>(options.log_name);
    CallerInfo caller = LocalCallerInfo();
    std::string found;
    if (!cl.local) {
        found = FindDropFile(cl.drop_path, cl.node);
        if (found.empty()) {
            const std::string message =
                "ERROR: " + cl.drop_path + " not found or BBS type not recognized.";
            log->Write(message);
            throw KitError(message, 1);
        }
        try {
            caller = ReadDropFile(found);
            ResolveSerialPort(caller, CanCarryCaller(STDIN_FILENO));
        } catch (const DropFileError& e) {
            const std::string message = std::string("ERROR: ") + e.what();
            log->Write(message);
            throw KitError(message, 1);
        }
    }
    // Has to follow ReadDropFile, whose result replaces the whole caller record and would
    // overwrite the node.
    if (cl.node > 0) caller.node = cl.node;

    // Comes before the line is opened: SIGHUP's default action would end the process without
    // running destructors, leaving a terminal in raw mode.
    InstallSignals();
    const bool console_utf8 = mx::Console::DetectOptions(STDOUT_FILENO).utf8;
    KitOptions kit_options;
    kit_options.inactivity = cl.inactivity;
    // The local console follows its locale (the console line translates by itself).
    kit_options.charset = caller.line == LineKind::kLocal ? Charset::kCp437 : cl.charset;
    kit_options.program = options.program + " " + options.version;
    std::unique_ptr<Line> line;
    FallBackFromDeadSocket(caller);
    try {
        // Also fills in the status line fields of kit_options for a socket caller, so it must run
        // before the options are handed to the Kit.
        line = OpenLine(caller, kit_options, console_utf8);
    } catch (const mx::FileError& e) {  // a terminal that refuses raw mode
        const std::string message = std::string("ERROR: ") + e.what();
        log->Write(message);
        throw KitError(message, 1);
    }

    if (cl.debug) LogStartUp(*log, kit_options, cl.local ? std::string() : found, caller);
    // The last use of caller here: the next steps move it into the Kit.
    for (const std::string& w : caller.warnings) log->Write("warning: " + w);

    line->Start();
    auto kit = std::make_unique<Kit>(std::move(caller), std::move(line),
                                     std::make_unique<SteadyMonoClock>(), kit_options, log);
    if (kit_options.charset == Charset::kAuto) {
        // The question needs a working line in both directions, so it waits until the line has
        // started and the Kit owns it.
        const Charset chosen = kit->AskCharset();
        if (cl.debug)
            log->Write("charset auto: " + std::string(CharsetName(chosen)) +
                       " for the caller's terminal");
    }
    return kit;
}

}  // namespace mx::kit
