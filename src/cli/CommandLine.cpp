/*
 * Turns the program's arguments into a CommandLineRequest. Help and version are handled first,
 * then a few options that must stand alone, then a command looked up in commandShapes. The
 * command's row decides which options and how many operands the remaining arguments may bring.
 * Options are parsed and checked as they come, while operands are gathered and checked against the
 * command's operand kind at the end. Any problem ends parsing at once with a UsageError request
 * carrying the message; usage builds the help text.
 */
#include "cli/CommandLine.h"

#include "cli/HistoryCommands.h"

#include <algorithm>
#include <optional>

namespace {

using Kind = CommandLineRequest::Kind;

// Only the first problem found is reported.
CommandLineRequest usageError(const QString& message) {
    CommandLineRequest request;
    request.kind = Kind::UsageError;
    request.error = message;
    return request;
}

// What each command takes besides its options.
enum class Operand { None, Row, Text, TextOrStandardInput };

// One row per command: its operand kind and whether it accepts --category, --limit and --json.
struct CommandShape {
    const char* name;
    Operand operand;
    bool category;
    bool limit;
    bool json;
};

// Also the list of known commands: a name missing here is an unknown command.
constexpr CommandShape commandShapes[] = {
    {"show", Operand::None, false, false, false},
    {"hide", Operand::None, false, false, false},
    {"toggle", Operand::None, false, false, false},
    {"list", Operand::None, true, true, true},
    {"get", Operand::Row, true, false, true},
    {"search", Operand::Text, false, true, true},
    {"add", Operand::TextOrStandardInput, false, false, false},
    {"copy", Operand::Row, true, false, false},
    {"delete", Operand::Row, true, false, false},
    {"pause", Operand::None, false, false, false},
    {"resume", Operand::None, false, false, false},
    {"count", Operand::None, true, false, false},
};

// A linear search; nullptr means the command is unknown.
const CommandShape* shapeOf(const QString& command) {
    for (const CommandShape& shape : commandShapes) {
        if (command == QLatin1String(shape.name)) {
            return &shape;
        }
    }
    return nullptr;
}

bool isHelp(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// A whole decimal number without sign or blanks, within int.
std::optional<int> wholeNumber(const QString& text) {
    // The digit check refuses the signs and blanks that toInt alone would accept; toInt then
    // refuses values beyond int, e.g. "99999999999".
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

CommandLineRequest CommandLine::parse(const QStringList& arguments) {
    // The first argument is the program itself.
    const QStringList args = arguments.mid(1);
    CommandLineRequest request;
    // No arguments: the default request, with no command set.
    if (args.isEmpty()) {
        return request;
    }
    // Help and version win wherever they stand, before any other checking.
    for (const QString& argument : args) {
        // After "--", a "--help" is text: `zeraz add -- --help` records "--help".
        if (argument == QLatin1String("--")) {
            break;
        }
        if (isHelp(argument)) {
            request.kind = Kind::Help;
            return request;
        }
        if (argument == QLatin1String("--version")) {
            request.kind = Kind::Version;
            return request;
        }
    }
    const QString& first = args.first();
    // The word help, --set-cloud-password and the start option count only when alone; e.g. `zeraz
    // help list` ends as the unknown command "help".
    if (first == QLatin1String("help") && args.size() == 1) {
        request.kind = Kind::Help;
        return request;
    }
    if (first == QLatin1String("--set-cloud-password") && args.size() == 1) {
        request.kind = Kind::SetCloudPassword;
        return request;
    }
    // Only the flag is set; the kind stays as default-constructed.
    if (first == QLatin1String(showPopupAtStartOption) && args.size() == 1) {
        request.showPopupAtStart = true;
        return request;
    }
    // Any other leading option is unknown, since command options may only follow a command.
    if (first.startsWith(QLatin1Char('-'))) {
        return usageError(QStringLiteral("unknown option \"%1\"").arg(first));
    }
    const CommandShape* shape = shapeOf(first);
    if (shape == nullptr) {
        return usageError(QStringLiteral("unknown command \"%1\"").arg(first));
    }
    request.kind = Kind::Command;
    request.command = first;

    QStringList operands;
    bool optionsEnded = false;
    // Options and operands may be mixed in any order after the command; a repeated option keeps
    // its last value.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& argument = args[i];
        // "-" is standard input; "-3" a row number that is wrong, and said so below.
        const bool negativeNumber = argument.size() > 1 && wholeNumber(argument.mid(1)).has_value();
        if (optionsEnded || argument == QLatin1String("-") || negativeNumber ||
            !argument.startsWith(QLatin1Char('-'))) {
            operands.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = argument;
        std::optional<QString> value;
        // Only an equals sign after the first character splits off a value: "--limit=5" gives name
        // "--limit" and value "5".
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        // True only for options that this command's shape allows.
        const bool takesValue = (name == QLatin1String("--category") && shape->category) ||
                                (name == QLatin1String("--limit") && shape->limit);
        // --json takes no value: "--json=yes" falls through to the refusal below.
        if (name == QLatin1String("--json") && shape->json && !value) {
            request.json = true;
            continue;
        }
        // Options that exist but not for this command are refused the same way, e.g. `search
        // --category links`.
        if (!takesValue) {
            return usageError(QStringLiteral("%1 has no option \"%2\"").arg(request.command, name));
        }
        // The value may be the next argument, taken whatever it looks like: `--limit -1` takes
        // "-1", which then fails the number check.
        if (!value) {
            if (i + 1 >= args.size()) {
                return usageError(QStringLiteral("%1 needs a value").arg(name));
            }
            value = args[++i];
        }
        // The category is checked by name here, so the service receives only known categories.
        if (name == QLatin1String("--category")) {
            if (!HistoryCommands::categoryFromName(*value)) {
                return usageError(
                    QStringLiteral("unknown category \"%1\" (recent, links, snippets or mobile)")
                        .arg(*value));
            }
            request.category = *value;
        } else {
            const std::optional<int> limit = wholeNumber(*value);
            if (!limit) {
                return usageError(
                    QStringLiteral("the limit \"%1\" is not a whole number (0 means no limit)").arg(*value));
            }
            // Stored as given; 0 passes like any other whole number.
            request.limit = *limit;
        }
    }

    // e.g. `get 2 3` names "3", the first operand too many.
    const qsizetype wanted = shape->operand == Operand::None ? 0 : 1;
    if (operands.size() > wanted) {
        return usageError(
            QStringLiteral("too many arguments for %1 (\"%2\")").arg(request.command, operands.at(wanted)));
    }
    switch (shape->operand) {
    case Operand::None:
        break;
    case Operand::Row: {
        if (operands.isEmpty()) {
            return usageError(QStringLiteral("%1 needs a row number").arg(request.command));
        }
        const std::optional<int> index = wholeNumber(operands.first());
        if (!index) {
            return usageError(QStringLiteral("\"%1\" is not a row number").arg(operands.first()));
        }
        // "0" passes wholeNumber, so it is refused here.
        if (*index < 1) {
            return usageError(QStringLiteral("row numbers start at 1"));
        }
        request.index = *index;
        break;
    }
    case Operand::Text:
    case Operand::TextOrStandardInput:
        if (operands.isEmpty()) {
            return usageError(
                shape->operand == Operand::Text
                    ? QStringLiteral("%1 needs a text").arg(request.command)
                    : QStringLiteral("%1 needs a text, or - to read standard input").arg(request.command));
        }
        // A "-" after "--" is the one-character text "-", not standard input.
        if (shape->operand == Operand::TextOrStandardInput && operands.first() == QLatin1String("-") &&
            !optionsEnded) {
            request.textFromStandardInput = true;
        } else {
            request.text = operands.first();
        }
        // An empty operand such as "" is refused; standard input is checked for emptiness only
        // once the client has read it.
        if (!request.textFromStandardInput && request.text.isEmpty()) {
            return usageError(QStringLiteral("%1 needs a text that is not empty").arg(request.command));
        }
        break;
    }
    return request;
}

// A documentation reference, when given, is appended after the manual page, giving "More: man
// zeraz and " followed by it.
QString CommandLine::usage(const QString& documentation) {
    QString text = QStringLiteral(
        "Usage: zeraz [COMMAND [ARGUMENTS]]\n"
        "\n"
        "Without a command zeraz starts the clipboard history in the system tray; when zeraz\n"
        "already runs, it shows the history popup of that one.\n"
        "\n"
        "Commands, carried out by the running zeraz:\n"
        "  show | hide | toggle       show, hide or toggle the history popup; show and toggle\n"
        "                             start zeraz when it is not running\n"
        "  list [--category C] [--limit N] [--json]\n"
        "                             entries of a category, newest first\n"
        "  get N [--category C] [--json]\n"
        "                             the whole text of row N\n"
        "  search TEXT [--limit N] [--json]\n"
        "                             entries whose text contains TEXT, ignoring case and accents\n"
        "  add TEXT | add -           record TEXT (or standard input) as if it had been copied\n"
        "  copy N [--category C]      put row N on the clipboard, as choosing it in the popup does\n"
        "  delete N [--category C]    delete row N\n"
        "  pause | resume             stop or restart recording copies (a pause lasts until resume)\n"
        "  count [--category C]       number of entries in a category\n"
        "\n"
        "  C is recent (the default), links, snippets or mobile. Rows are numbered from 1, the\n"
        "  newest entry; --limit 0 means no limit. Protected entries are never shown.\n"
        "\n"
        "Options:\n"
        "  -h, --help                 print this help and exit\n"
        "  --version                  print the version and exit\n"
        "  --set-cloud-password       ask for the cloud password on the terminal and keep it in\n"
        "                             the Secret Service\n"
        "\n"
        "Exit status: 0 done, 1 usage error or refused command, 2 zeraz is not running.\n"
        "\n"
        "More: man zeraz");
    if (!documentation.isEmpty()) {
        text += QStringLiteral(" and ") + documentation;
    }
    return text + QLatin1Char('\n');
}
