// velaris-cli template: writes a template out as an HTML file or reads one in as a new
// standard template, so a firm can keep its templates under version control.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QFile>
#include <limits>

#include "db/engine.h"
#include "documents/template_catalogue.h"
#include "platform/user_error.h"

namespace velaris::cli {

namespace {

int templateCommand(const CliArgs& args)
{
    const bool exporting = args.has(QStringLiteral("export")), importing = args.has(QStringLiteral("import"));
    // Equal flags mean that both directions were given or neither was; both cases are refused
    // before the database is opened.
    if (exporting == importing)
        throw UsageError(
            QStringLiteral("Нужен либо --export N --out FILE.html, либо --import FILE.html --type T --name NAME"));
    const int department = args.intValue(QStringLiteral("department"), 1);
    auto engine = openDatabase(args);
    if (exporting) {
        const int docNo = args.requiredInt(QStringLiteral("export"));
        // The text is fetched before the file is opened, because opening with Truncate empties an
        // existing file. If the template cannot be read, the old file is still whole.
        const QString html = documents::templateText(*engine, docNo, department);
        QFile file(args.required(QStringLiteral("out")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(html.toUtf8()) < 0)
            throw UserError(QStringLiteral("Не могу записать файл ") + file.fileName());
        out(QStringLiteral("Шаблон %1 отдела %2 записан в %3").arg(docNo).arg(department).arg(file.fileName()));
        return 0;
    }
    // The import path starts here, since the export has already returned. The file is opened
    // before the name and type are looked at, so an unreadable file is reported first.
    QFile file(args.value(QStringLiteral("import")));
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Не могу открыть файл шаблона ") + file.fileName());
    const QString name = args.required(QStringLiteral("name")).trimmed();
    // required() makes sure that the option is there, but a name of spaces alone becomes empty
    // only after trimming and has to be caught here.
    if (name.isEmpty())
        throw UsageError(QStringLiteral("Не задано название"));
    // The file is read as UTF-8, the encoding the export writes, so an exported template can be
    // brought back in. The template number is not chosen by the user: importTemplate() returns it,
    // and the message below reports it.
    const int docNo = documents::importTemplate(*engine, department, args.requiredInt(QStringLiteral("type")), name,
                                                QString::fromUtf8(file.readAll()));
    out(QStringLiteral("Шаблон записан под номером %1 отдела %2").arg(docNo).arg(department));
    return 0;
}

const CliRegistrar templateRegistrar({
    QStringLiteral("template"),
    QStringLiteral("template --db DIR|URL [--department D] (--export N --out FILE.html | --import FILE.html --type T "
                   "--name NAME)"),
    QStringLiteral(
        "выгружает шаблон документа в файл HTML или загружает файл как новый типовой шаблон отдела (по умолчанию 1)"),
    {dbOption(), number(QStringLiteral("department"), 0, 32767),
     number(QStringLiteral("export"), 1, std::numeric_limits<int>::max()), text(QStringLiteral("out")),
     text(QStringLiteral("import")), number(QStringLiteral("type"), 0, 6), text(QStringLiteral("name"))},
    templateCommand,
});

} // namespace

} // namespace velaris::cli
